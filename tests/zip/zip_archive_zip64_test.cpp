// ZipArchive past the limits of 32-bit records: ZIP64 records exactly where
// a count, size or offset does not fit, read back by the own reader and
// accepted by the four peer checkers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "support/zip_peers.h"
#include "zip/unzip_archive.h"
#include "zip/zip_archive.h"
#include "zip/zip_test_util.h"

namespace zef::test {
namespace {

// A ZIP64 locator right before the end record.
bool HasZip64EndRecord(const std::string& bytes) {
  return bytes.size() >= 42 && LeField(bytes, bytes.size() - 42, 4) == 0x07064B50;
}

void ExpectPeersAccept(const std::string& path, bool with7z = true) {
  const std::string missing = MissingPeerCheckers();
  if (!missing.empty()) {
    ADD_FAILURE() << "peer checkers missing (scripts/install-deps.sh test): " << missing;
    return;
  }
  EXPECT_EQ(PeerComplaints(path, with7z), "");
}

void WriteNumberedEntries(const std::string& path, uint32_t count) {
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(path.c_str()));
  for (uint32_t i = 0; i < count; ++i) {
    const std::string name = std::to_string(i);
    ASSERT_EQ(zip.OpenFileInZip(name.c_str(), nullptr, 0, 0), ZipStatus::kOk) << i;
    ASSERT_EQ(zip.WriteFileInZip(name.data(), static_cast<uint32_t>(name.size())), ZipStatus::kOk);
  }
  ASSERT_EQ(zip.Close(), ZipStatus::kOk);
}

TEST(ZipArchiveZip64Test, The65536thEntryBringsTheZip64EndRecord) {
  ZEF_SKIP_ON_WINDOWS("the peers (python3, unzip, 7z) run on the Linux side");
  TempDir dir;
  // 65,535 entries still fit the end record's 16-bit counts: no ZIP64.
  const std::string fits = dir / "fits.zip";
  WriteNumberedEntries(fits, 65535);
  const std::string fitsBytes = ReadFile(fits);
  EXPECT_FALSE(HasZip64EndRecord(fitsBytes));
  EXPECT_EQ(LeField(fitsBytes, fitsBytes.size() - 22 + 10, 2), 65535u);

  const auto started = std::chrono::steady_clock::now();
  const std::string many = dir / "many.zip";
  WriteNumberedEntries(many, 70000);
  RecordProperty("write_70000_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - started)
                                      .count()));
  // The end record's count says "see ZIP64"; its size and offset fit and
  // stay real; the locator right before it leads to the ZIP64 end record.
  const std::string bytes = ReadFile(many);
  const size_t end = bytes.size() - 22;
  EXPECT_EQ(LeField(bytes, end + 8, 2), 0xFFFFu);
  EXPECT_EQ(LeField(bytes, end + 10, 2), 0xFFFFu);
  const uint64_t cdSize = LeField(bytes, end + 12, 4);
  const uint64_t cdOffset = LeField(bytes, end + 16, 4);
  const size_t locator = end - 20;
  ASSERT_EQ(LeField(bytes, locator, 4), 0x07064B50u);
  EXPECT_EQ(LeField(bytes, locator + 16, 4), 1u) << "one disk";
  const size_t end64 = static_cast<size_t>(LeField(bytes, locator + 8, 8));
  ASSERT_EQ(end64, locator - 56);
  EXPECT_EQ(LeField(bytes, end64, 4), 0x06064B50u);
  EXPECT_EQ(LeField(bytes, end64 + 4, 8), 44u);
  EXPECT_EQ(LeField(bytes, end64 + 24, 8), 70000u);
  EXPECT_EQ(LeField(bytes, end64 + 32, 8), 70000u);
  EXPECT_EQ(LeField(bytes, end64 + 40, 8), cdSize);
  EXPECT_EQ(LeField(bytes, end64 + 48, 8), cdOffset);
  EXPECT_EQ(cdOffset + cdSize, end64);

  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(many.c_str()));
  ZipGlobalInfo info;
  ASSERT_EQ(archive.GetGlobalInfo(&info), ZipStatus::kOk);
  EXPECT_EQ(info.entryCount, 70000u);
  ASSERT_EQ(archive.LocateFile("69999"), ZipStatus::kOk);
  EXPECT_EQ(ReadCurrentEntry(archive).data, "69999");
  archive.Close();
  ExpectPeersAccept(many);
}

// A real file whose first byte written lies at base: the offsets pass
// 4 GiB with a hole in front instead of 4 GiB of data.
class SparseStartFileIO : public ZipFileIO {
 public:
  explicit SparseStartFileIO(uint64_t base) : base_(base) {}
  bool Open(const char* path, uint32_t mode) override {
    return ZipFileIO::Open(path, mode) && Seek(base_, SeekSet);
  }

 private:
  uint64_t base_;
};

TEST(ZipArchiveZip64Test, OffsetsFrom4GiBGoToZip64Fields) {
  ZEF_SKIP_ON_WINDOWS("the peers (python3, unzip, 7z) run on the Linux side");
  const uint64_t k4GiB = uint64_t{1} << 32;
  const std::string deflatable = PatternData(30000, 5);
  struct Case {
    const char* label;
    uint64_t base;
    bool firstOffsetWide;
    bool directoryOffsetWide;
  } cases[] = {
      // The first entry below 4 GiB, the second and the directory above.
      {"crossing 4 GiB", k4GiB - 20, false, true},
      {"all above 4 GiB", k4GiB + 12345, true, true},
      // 0xFFFFFFFF itself is the ZIP64 marker, so it is no offset either.
      {"at 0xFFFFFFFF", k4GiB - 1, true, true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir / "high.zip";
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path.c_str(), new SparseStartFileIO(c.base)));
    ASSERT_EQ(zip.OpenFileInZip("first", nullptr, 0, 0), ZipStatus::kOk);
    ASSERT_EQ(zip.WriteFileInZip("one", 3), ZipStatus::kOk);
    ASSERT_EQ(zip.OpenFileInZip("second", nullptr, 8, 6), ZipStatus::kOk);
    ASSERT_EQ(zip.WriteFileInZip(deflatable.data(), static_cast<uint32_t>(deflatable.size())),
              ZipStatus::kOk);
    ASSERT_EQ(zip.Close(), ZipStatus::kOk);

    // The records are in the file's last bytes; read them from there.
    UnzipArchive archive;
    ASSERT_TRUE(archive.Open(path.c_str()));
    const std::vector<ReadBack> back = ReadAllEntries(archive);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].data, "one");
    EXPECT_EQ(back[1].data, deflatable);
    for (const ReadBack& entry : back) EXPECT_EQ(entry.closeStatus, ZipStatus::kOk) << entry.name;
    // A central record with a ZIP64 offset has the ZIP64 block and
    // nothing else; the first one keeps its classic form when it fits.
    EXPECT_EQ(back[0].info.extraFieldSize, c.firstOffsetWide ? 12u : 0u);
    EXPECT_EQ(back[1].info.extraFieldSize, 12u);
    EXPECT_EQ(back[1].info.versionNeeded, 45u);
    archive.Close();

    std::ifstream in(path, std::ios::binary);
    in.seekg(-22, std::ios::end);
    std::string end(22, '\0');
    in.read(&end[0], 22);
    EXPECT_EQ(LeField(end, 16, 4) == 0xFFFFFFFF, c.directoryOffsetWide);
    EXPECT_EQ(LeField(end, 10, 2), 2u) << "the count still fits";
    // 7z takes a file that starts with 4 GiB of zeros for no archive at all;
    // it checks offsets from 4 GiB in the large test, behind real data.
    ExpectPeersAccept(path, false);
    std::filesystem::remove(path);
  }
}

TEST(ZipArchiveZip64Test, EntriesThatMayNotFitGetLocalZip64BlocksFromTheStart) {
  ZEF_SKIP_ON_WINDOWS("the peers (python3, unzip, 7z) run on the Linux side");
  // Said to be 4 GiB or more (or of unknown size): the local header gets
  // the ZIP64 block when it is written, so patching it at close keeps its
  // length; the central record needs ZIP64 only for what does not fit.
  const struct {
    uint64_t expectedSize;
    int method;
    bool localBlock;
  } cases[] = {
      {kUnknownEntrySize, 8, true},
      {uint64_t{5} << 30, 0, true},
      {0xFFFFFFFF, 0, true},
      {0xFFFFFFFE, 0, false},
      // Deflate may grow incompressible data a little: no longer sure to fit.
      {0xFFFFFFFE, 8, true},
      {4000000000u, 8, false},
  };
  TempDir dir;
  const std::string path = dir / "expected.zip";
  const std::string data = PatternData(20000, 9);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.expectedSize) + " method " + std::to_string(c.method));
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path.c_str()));
    ZipNewEntryInfo info;
    info.expectedSize = c.expectedSize;
    ASSERT_EQ(zip.OpenFileInZip("big", &info, c.method, 6), ZipStatus::kOk);
    ASSERT_EQ(zip.WriteFileInZip(data.data(), static_cast<uint32_t>(data.size())), ZipStatus::kOk);
    ASSERT_EQ(zip.Close(), ZipStatus::kOk);

    const std::string bytes = ReadFile(path);
    EXPECT_EQ(LeField(bytes, 28, 2), c.localBlock ? 20u : 0u) << "local extra length";
    EXPECT_EQ(LeField(bytes, 4, 2), c.localBlock ? 45u : 20u) << "local version needed";
    if (c.localBlock) {
      EXPECT_EQ(LeField(bytes, 18, 4), 0xFFFFFFFFu);
      EXPECT_EQ(LeField(bytes, 22, 4), 0xFFFFFFFFu);
      EXPECT_EQ(LeField(bytes, 30 + 3, 2), 1u) << "ZIP64 block id";
      EXPECT_EQ(LeField(bytes, 30 + 3 + 4, 8), data.size());
    }
    UnzipArchive archive;
    ASSERT_TRUE(archive.Open(path.c_str()));
    const ReadBack back = ReadCurrentEntry(archive);
    EXPECT_EQ(back.data, data);
    EXPECT_EQ(back.closeStatus, ZipStatus::kOk);
    EXPECT_EQ(back.info.extraFieldSize, 0u) << "the central record needs no ZIP64";
    archive.Close();
    ExpectPeersAccept(path);
  }
}

}  // namespace
}  // namespace zef::test
