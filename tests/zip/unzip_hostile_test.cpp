// UnzipArchive on damaged archives: every cut and every flipped header byte
// ends in a status, with nothing read beyond what the records allow.
#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <string>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zip/zip_test_util.h"

namespace zef::test {
namespace {

// The statuses an operation may answer (zlib's negative codes included).
bool IsKnownStatus(ZipStatus status) {
  static const std::set<ZipStatus> known = {
      ZipStatus::kOk,         ZipStatus::kIoError,     ZipStatus::kEndOfList,
      ZipStatus::kParamError, ZipStatus::kBadArchive,  ZipStatus::kInternalError,
      ZipStatus::kCrcError,   ZipStatus::kStreamError, ZipStatus::kDataError,
      ZipStatus::kNoMemory,   ZipStatus::kShortData};
  return known.count(status) != 0;
}

// Walks every entry, locates one by name and reads everything; checks that
// the results stay within the rules whatever the bytes are.
void ExerciseArchive(const std::string& path) {
  UnzipArchive archive;
  if (!archive.Open(path.c_str())) return;
  ZipGlobalInfo global;
  ASSERT_EQ(archive.GetGlobalInfo(&global), ZipStatus::kOk);
  ZipStatus status = archive.GoToFirstFile();
  // Each step moves to a later record, so the walk ends after entryCount.
  for (uint32_t steps = 0; status == ZipStatus::kOk; ++steps) {
    ASSERT_LE(steps, global.entryCount);
    const ReadBack back = ReadCurrentEntry(archive, 777);
    EXPECT_TRUE(IsKnownStatus(back.openStatus)) << back.openStatus;
    EXPECT_TRUE(IsKnownStatus(back.readStatus)) << back.readStatus;
    EXPECT_TRUE(IsKnownStatus(back.closeStatus)) << back.closeStatus;
    EXPECT_LE(back.data.size(), back.info.uncompressedSize);
    status = archive.GoToNextFile();
  }
  EXPECT_TRUE(IsKnownStatus(status)) << status;
  EXPECT_TRUE(IsKnownStatus(archive.LocateFile("deflated.bin")));
  EXPECT_EQ(archive.Close(), ZipStatus::kOk);
}

std::string SampleArchive() {
  RawEntry described = MakeDeflated("described", "with a data descriptor flag");
  described.flags = 8;
  described.zeroLocalSizes = true;
  return BuildZip({MakeStored("stored.txt", "stored bytes"),
                   MakeDeflated("deflated.bin", PatternData(3000, 7)), described},
                  "", "comment");
}

TEST(UnzipHostileTest, ArchiveCutAtEveryLength) {
  TempDir dir;
  const std::string whole = SampleArchive();
  const std::string path = dir / "cut.zip";
  for (size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    WriteFile(path, whole.substr(0, length));
    ExerciseArchive(path);
  }
}

TEST(UnzipHostileTest, EveryByteFlipped) {
  TempDir dir;
  const std::string whole = SampleArchive();
  const std::string path = dir / "flipped.zip";
  for (size_t offset = 0; offset < whole.size(); ++offset) {
    for (int value : {0x00, 0xFF, 0x80}) {
      std::string bytes = whole;
      if (static_cast<unsigned char>(bytes[offset]) == value) continue;
      bytes[offset] = static_cast<char>(value);
      SCOPED_TRACE(std::to_string(offset) + " = " + std::to_string(value));
      WriteFile(path, bytes);
      ExerciseArchive(path);
    }
  }
}

TEST(UnzipHostileTest, OffsetsAndSizesPointingAnywhere) {
  TempDir dir;
  const std::string path = dir / "wild.zip";
  const std::string whole = SampleArchive();
  const size_t record = whole.size() - 22 - 7;
  const size_t central = whole.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  // (position, width) of the offsets and sizes in the end record and the
  // first central record.
  const std::pair<size_t, int> fields[] = {{record + 12, 4},  {record + 16, 4},  {record + 8, 2},
                                           {record + 10, 2},  {central + 20, 4}, {central + 24, 4},
                                           {central + 28, 2}, {central + 30, 2}, {central + 32, 2},
                                           {central + 42, 4}};
  const uint32_t values[] = {0,  1,      21,     22,         29,         30,
                             46, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFF0, 0xFFFFFFFF};
  for (const auto& [position, width] : fields) {
    for (uint32_t value : values) {
      SCOPED_TRACE(std::to_string(position) + " = " + std::to_string(value));
      std::string bytes = whole;
      const std::string field = width == 2 ? Le16(value) : Le32(value);
      bytes.replace(position, field.size(), field);
      WriteFile(path, bytes);
      ExerciseArchive(path);
    }
  }
}

TEST(UnzipHostileTest, CorruptDeflateDataGivesZlibStatus) {
  TempDir dir;
  RawEntry entry = MakeDeflated("a", PatternData(5000, 8));
  std::string payload = RawDeflate(entry.data);
  for (size_t i = 0; i < payload.size(); i += 3) payload[i] = static_cast<char>(0xFF);
  entry.payload = payload;
  WriteFile(dir / "bad.zip", BuildZip({entry}));
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open((dir / "bad.zip").c_str()));
  const ReadBack back = ReadCurrentEntry(archive);
  EXPECT_EQ(back.openStatus, ZipStatus::kOk);
  // zlib finds the damage before the data ends, so the CRC is never compared.
  EXPECT_EQ(back.readStatus, ZipStatus::kDataError);
}

TEST(UnzipHostileTest, TruncatedDeflateDataEndsWithBufError) {
  TempDir dir;
  RawEntry entry = MakeDeflated("a", PatternData(50000, 8));
  const std::string payload = RawDeflate(entry.data);
  entry.payload = payload.substr(0, payload.size() / 2);
  WriteFile(dir / "short.zip", BuildZip({entry}));
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open((dir / "short.zip").c_str()));
  const ReadBack back = ReadCurrentEntry(archive);
  EXPECT_EQ(back.readStatus, ZipStatus::kShortData);
  EXPECT_LT(back.data.size(), 50000u);
}

TEST(UnzipHostileTest, SizesThatLieFailTheEntryAsDamagedData) {
  // Each entry's data goes on past the size its records declare, or does
  // not end within its compressed bytes; the declared bytes come out, and
  // the close says the data is damaged, whatever the CRC says.
  const std::string text = PatternData(3000, 2);
  RawEntry unended = MakeDeflated("unended", text);
  unended.payload = RawDeflateWithoutEnd(text);
  RawEntry half = MakeDeflated("half", text);
  half.uncompressedSize = 1500;
  half.crc32 = Crc32(text.substr(0, 1500));
  RawEntry stored = MakeStored("stored", "stored bytes");
  stored.uncompressedSize = 3;
  stored.crc32 = Crc32("sto");
  const struct {
    RawEntry entry;
    std::string delivered;
  } cases[] = {
      {MakeOneByteBomb("bomb", 16 << 20), std::string(1, '\0')},
      {half, text.substr(0, 1500)},
      {unended, text},
      {stored, "sto"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.name);
    WriteFile(dir / "lies.zip", BuildZip({c.entry}));
    UnzipArchive archive;
    ASSERT_TRUE(archive.Open((dir / "lies.zip").c_str()));
    for (const uint32_t piece : {1u, 8192u, 1u << 20}) {
      SCOPED_TRACE(piece);
      ASSERT_EQ(archive.GoToFirstFile(), ZipStatus::kOk);
      const ReadBack back = ReadCurrentEntry(archive, piece);
      EXPECT_EQ(back.readStatus, ZipStatus::kOk);
      EXPECT_EQ(back.data, c.delivered);
      EXPECT_EQ(back.closeStatus, ZipStatus::kDataError);
    }
  }

  // Data that ends where its size says reads as before; so does an empty
  // deflated entry that has no compressed bytes at all, and a stream whose
  // compressed bytes go on after its end.
  RawEntry empty = MakeDeflated("empty", "");
  empty.payload = "";
  RawEntry trailing = MakeDeflated("trailing", text);
  trailing.payload = RawDeflate(text) + "tail";
  for (const RawEntry& entry : {MakeDeflated("honest", text), MakeStored("plain", text),
                                MakeDeflated("nothing", ""), empty, trailing}) {
    SCOPED_TRACE(entry.name);
    WriteFile(dir / "true.zip", BuildZip({entry}));
    UnzipArchive archive;
    ASSERT_TRUE(archive.Open((dir / "true.zip").c_str()));
    const ReadBack back = ReadCurrentEntry(archive, 1000);
    EXPECT_EQ(back.data, entry.data);
    EXPECT_EQ(back.readStatus, ZipStatus::kOk);
    EXPECT_EQ(back.closeStatus, ZipStatus::kOk);
  }
}

}  // namespace
}  // namespace zef::test
