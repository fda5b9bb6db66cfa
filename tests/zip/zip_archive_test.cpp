// ZipArchive: the values it writes, checked field by field and by the peers
// (Info-ZIP unzip -t, Python's zipfile), plus the limits of the format.
#include "zip/zip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "support/zip_peers.h"
#include "zip/codec.h"
#include "zip/zip_headers.h"
#include "zip/zip_test_util.h"

namespace zef::test {
namespace {

// One entry to write, kept by the tests as the expected values when the archive is read back. The
// defaults are deflate (method 8) at level 6.
struct NewEntry {
  std::string name;
  std::string data;
  int method = 8;
  int level = 6;
  ZipNewEntryInfo info;
};

// ZIP fields are little-endian. Each byte goes through unsigned char first, since a negative plain
// char would otherwise sign-extend and fill the upper bits. The bytes 14 03 give 0x0314. There is
// no range check, so the caller must know that both bytes exist.
uint32_t Get16(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) |
         (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
}

// Built from two 16-bit halves, low half first: the bytes 50 4B 03 04 give 0x4B50 and 0x0403,
// joined to 0x04034B50.
uint32_t Get32(const std::string& bytes, size_t at) {
  return Get16(bytes, at) | (Get16(bytes, at + 2) << 16);
}

// Writes one stored entry and closes the archive. failedStep names the
// first entry step that did not answer ZipStatus::kOk ("" when none), with
// the status it answered; the later steps are skipped, Close never is.
struct OneEntrySteps {
  std::string failedStep;
  ZipStatus failedStatus = ZipStatus::kOk;
  ZipStatus closeStatus = ZipStatus::kOk;
};

OneEntrySteps WriteOneEntry(ZipArchive& zip, const char* name, const std::string& data) {
  OneEntrySteps steps;
  // Returning a bool lets the caller chain steps with &&, so the first failure stops the chain and
  // at most one failure is recorded.
  const auto ok = [&steps](const char* step, ZipStatus status) {
    if (status == ZipStatus::kOk) return true;
    steps.failedStep = step;
    steps.failedStatus = status;
    return false;
  };
  // Method 0 stores the data as it is, so the number of bytes reaching the file follows directly
  // from data.size(). The failure tests choose their limits by that.
  if (ok("OpenFileInZip", zip.OpenFileInZip(name, nullptr, 0, 0)) &&
      ok("WriteFileInZip", zip.WriteFileInZip(data.data(), static_cast<uint32_t>(data.size())))) {
    ok("CloseFileInZip", zip.CloseFileInZip());
  }
  // Runs after a failed step too, because callers go on to check that the archive is no longer
  // open.
  steps.closeStatus = zip.Close();
  return steps;
}

// The first step that failed is failedStep, with an I/O error; when no
// entry step failed, Close answers the I/O error.
void ExpectIoErrorAt(const OneEntrySteps& steps, const std::string& failedStep) {
  EXPECT_EQ(steps.failedStep, failedStep);
  // When an entry step has failed, only that step's status is checked; what Close answered then is
  // left open.
  if (failedStep.empty()) {
    EXPECT_EQ(steps.closeStatus, ZipStatus::kIoError) << "Close";
  } else {
    EXPECT_EQ(steps.failedStatus, ZipStatus::kIoError) << failedStep;
  }
}

// Writes the entries, feeding each one's data in pieces of pieceSize.
void WriteEntries(ZipArchive& zip, const std::vector<NewEntry>& entries, size_t pieceSize) {
  // The ASSERT macros leave only this function, so after a failure the caller still goes on to its
  // own Close. pieceSize must not be 0, or the inner loop would not advance. An entry without data
  // is opened and closed with no write call in between.
  for (const NewEntry& e : entries) {
    ASSERT_EQ(zip.OpenFileInZip(e.name.c_str(), &e.info, e.method, e.level), ZipStatus::kOk);
    for (size_t at = 0; at < e.data.size(); at += pieceSize) {
      // The last piece may be shorter: 30001 bytes in pieces of 10000 are written as three full
      // pieces and one of a single byte.
      const size_t n = std::min(pieceSize, e.data.size() - at);
      ASSERT_EQ(zip.WriteFileInZip(e.data.data() + at, static_cast<uint32_t>(n)), ZipStatus::kOk);
    }
    ASSERT_EQ(zip.CloseFileInZip(), ZipStatus::kOk);
  }
}

std::string WriteArchive(const std::string& path, const std::vector<NewEntry>& entries,
                         size_t pieceSize = 10000) {
  ZipArchive zip;
  // EXPECT rather than ASSERT, since a function that returns a value cannot use the ASSERT macros.
  EXPECT_TRUE(zip.Open(path.c_str()));
  WriteEntries(zip, entries, pieceSize);
  EXPECT_EQ(zip.Close(), ZipStatus::kOk);
  // A second Close finds no open archive and must say so instead of writing another directory.
  EXPECT_EQ(zip.Close(), ZipStatus::kParamError);
  // Read only after Close, which writes out what is still buffered and adds the central directory.
  return ReadFile(path);
}

NewEntry Entry(const std::string& name, const std::string& data, int method = 8, int level = 6) {
  NewEntry e;
  e.name = name;
  e.data = data;
  e.method = method;
  e.level = level;
  // A DOS date and time. The high half 0x3C6F holds year 30 after 1980, month 3, day 15; the low
  // half 0x6DAF holds 13 hours, 45 minutes and 15 two-second units. That is 2010-03-15 13:45:30,
  // the date Python is expected to print.
  e.info.dosDateTime = 0x3C6F6DAF;
  // The Unix mode sits in the upper 16 bits: a regular file with rw-r--r--. The u suffix matters,
  // as the shifted value 0x81A40000 does not fit a signed int.
  e.info.externalAttributes = 0100644u << 16;
  return e;
}

// Entries of every shape: empty, stored, every deflate level, text and noise.
std::vector<NewEntry> VarietyOfEntries() {
  std::vector<NewEntry> entries = {
      Entry("empty-stored", "", 0, 0),
      Entry("empty-deflated", "", 8, 6),
      Entry("stored.bin", PatternData(40000, 1), 0, 0),
      Entry("dir/", "", 0, 0),
      Entry("text.txt", std::string(30000, 'a') + "\n", 8, 6),
  };
  // One entry per level, because the level also decides the flag bits in the headers. The level
  // doubles as the second argument of PatternData.
  for (int level = 1; level <= 9; ++level)
    entries.push_back(Entry("level" + std::to_string(level), PatternData(70000, level), 8, level));
  // Index 3 is "dir/", so this line depends on the order of the list above. It gets a Unix
  // directory mode in the upper half and the DOS directory bit 0x10 in the low byte.
  entries[3].info.externalAttributes = (040755u << 16) | 0x10;
  return entries;
}

// The text flag zlib gives data it compresses at level (its data type).
uint32_t ZlibTextFlag(const std::string& data, int level) {
  // Serves as the reference for the archive's text flag: the data is compressed here by zlib
  // directly and its verdict is read from the stream. Negative window bits select raw deflate, the
  // form ZIP entries hold.
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // With room for deflateBound bytes a single deflate call with Z_FINISH can complete the stream,
  // which the Z_STREAM_END check below relies on.
  std::string out(deflateBound(&s, static_cast<uLong>(data.size())), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(&out[0]);
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  const int type = s.data_type;
  deflateEnd(&s);
  // zlib can also answer binary or unknown; both count as not text.
  return type == Z_TEXT ? 1 : 0;
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  // Must be declared before path_, whose initializer uses it. googletest builds a new fixture for
  // each test, so no test sees another's archive.
  TempDir dir_;
  std::string path_ = dir_ / "out.zip";
};

TEST_F(ZipArchiveTest, ArchiveWithoutEntriesIsTheEndRecordAlone) {
  const std::string bytes = WriteArchive(path_, {});
  EXPECT_EQ(bytes, EndRecordBytes(0, 0, 0));
}

TEST_F(ZipArchiveTest, RecordsHoldTheExpectedValues) {
  const std::vector<NewEntry> entries = VarietyOfEntries();
  const std::string bytes = WriteArchive(path_, entries);

  // The end record can be located from the end of the file because the archive has no comment; the
  // zero comment length checked below confirms it.
  const size_t end = bytes.size() - EndRecord::kSize;
  ASSERT_EQ(Get32(bytes, end), EndRecord::kSignature);
  EXPECT_EQ(Get16(bytes, end + 8), entries.size());
  EXPECT_EQ(Get16(bytes, end + 10), entries.size());
  const uint32_t cdSize = Get32(bytes, end + 12);
  const uint32_t cdOffset = Get32(bytes, end + 16);
  // The directory ends exactly where the end record starts, with no gap between them.
  EXPECT_EQ(cdOffset + cdSize, end);
  EXPECT_EQ(Get16(bytes, end + 20), 0u);

  // Two positions advance together: expectedOffset over the local headers and their data, central
  // over the directory records. Both orders must match the order of writing.
  uint32_t expectedOffset = 0;
  size_t central = cdOffset;
  for (const NewEntry& e : entries) {
    SCOPED_TRACE(e.name);
    ASSERT_EQ(Get32(bytes, central), CentralRecord::kSignature);
    const uint32_t compressedSize = Get32(bytes, central + 20);
    // Version made by: the low byte 0x14 is 20, meaning version 2.0, and the high byte 3 is Unix.
    // Python shows the latter as create_system 3.
    EXPECT_EQ(Get16(bytes, central + 4), 0x0314u);
    EXPECT_EQ(Get16(bytes, central + 6), 20u);
    const uint32_t flags = Get16(bytes, central + 8);
    // Flag bits 1 and 2 tell how hard deflate tried: levels 8 and 9 give 2, level 2 gives 4, level
    // 1 gives 6, and 3 to 7 give 0. Stored entries use level 0 here and so also expect 0.
    const uint32_t wantFlags = e.level >= 8 ? 2 : e.level == 2 ? 4 : e.level == 1 ? 6 : 0;
    EXPECT_EQ(flags, wantFlags);
    EXPECT_EQ(Get16(bytes, central + 10), static_cast<uint32_t>(e.method));
    EXPECT_EQ(Get32(bytes, central + 12), 0x3C6F6DAFu);
    EXPECT_EQ(Get32(bytes, central + 16), Crc32(e.data));
    EXPECT_EQ(Get32(bytes, central + 24), e.data.size());
    if (e.method == 0) {
      EXPECT_EQ(compressedSize, e.data.size());
    }
    if (e.method == 8 && e.data.empty()) {
      // Deflating nothing still produces an empty final block, which takes two bytes.
      EXPECT_EQ(compressedSize, 2u);
    }
    EXPECT_EQ(Get16(bytes, central + 28), e.name.size());
    // No extra field, no entry comment, and a start on disk 0.
    EXPECT_EQ(Get16(bytes, central + 30), 0u);
    EXPECT_EQ(Get16(bytes, central + 32), 0u);
    EXPECT_EQ(Get16(bytes, central + 34), 0u);
    // Only text.txt is deflated text. Stored entries are not examined, and the empty and patterned
    // ones do not count as text.
    EXPECT_EQ(Get16(bytes, central + 36), e.name == "text.txt" ? 1u : 0u);
    EXPECT_EQ(Get32(bytes, central + 38), e.info.externalAttributes);
    EXPECT_EQ(Get32(bytes, central + 42), expectedOffset);
    EXPECT_EQ(bytes.substr(central + 46, e.name.size()), e.name);

    // The local header agrees with the central record.
    const size_t local = expectedOffset;
    EXPECT_EQ(Get32(bytes, local), LocalHeader::kSignature);
    // The 26 bytes from the version needed up to the extra field length have the same layout in
    // both records, shifted by two. Equality also means that the local header carries the final
    // CRC and sizes, although these are known only once the data has been written.
    EXPECT_EQ(bytes.substr(local + 4, 26), bytes.substr(central + 6, 26));
    EXPECT_EQ(Get16(bytes, local + 28), 0u);
    EXPECT_EQ(bytes.substr(local + 30, e.name.size()), e.name);

    // A local header is 30 bytes plus the name, followed directly by the data. The first entry,
    // "empty-stored", has 12 name bytes and no data, so the second starts at 42; that one takes 30
    // + 14 + 2 bytes, so the third starts at 88.
    expectedOffset += 30 + static_cast<uint32_t>(e.name.size()) + compressedSize;
    central += 46 + e.name.size();
  }
  EXPECT_EQ(cdOffset, expectedOffset) << "the directory follows the last entry's data";
}

TEST_F(ZipArchiveTest, PeersAcceptAndReadBackTheSameEntries) {
#ifndef _WIN32  // there the archive is kept for the peers on the Linux side
  if (!HaveProgram("python3") || !HaveProgram("unzip")) GTEST_SKIP() << "peers not installed";
#endif
  std::vector<NewEntry> entries = VarietyOfEntries();
  // Entries up to 1 MiB may be compressed whole, longer ones are streamed;
  // the text flag stays zlib's either way, also where zlib's first block
  // decides it (a control byte after the first 16383 bytes).
  entries.push_back(Entry("big/deflated.bin", PatternData(1 << 20, 77), 8, 6));
  entries.push_back(Entry("big/streamed.bin", PatternData((1 << 20) + 1, 78), 8, 6));
  std::string lateControl(200000, 'x');
  // Newlines fall on multiples of 61. Since 150000 is not one of them, the control byte set next
  // replaces an 'x'.
  for (size_t i = 0; i < lateControl.size(); i += 61) lateControl[i] = '\n';
  lateControl[150000] = 1;
  entries.push_back(Entry("late-control.txt", lateControl, 8, 6));
  entries.push_back(Entry("late-control-fast.txt", lateControl, 8, 1));
  WriteArchive(path_, entries, 4096);
#ifdef _WIN32
  EXPECT_EQ(CheckWithPeers(path_), "");
  return;
#endif

  const CommandResult tested = RunCommand("unzip -t " + ShellQuote(path_));
  EXPECT_EQ(tested.exitCode, 0) << tested.output;
  EXPECT_NE(tested.output.find("No errors detected"), std::string::npos) << tested.output;

  // The script prints one line per entry, in the field order that the extraction below expects.
  // Contents go to numbered files instead of the output, so that binary data is compared byte for
  // byte.
  const std::string script = R"(
import zipfile
with zipfile.ZipFile('out.zip') as z:
    assert z.testzip() is None
    for i, info in enumerate(z.infolist()):
        data = z.read(info)
        open('entry%d' % i, 'wb').write(data)
        print(info.filename, info.CRC, info.compress_type, info.flag_bits,
              '%d-%d-%d-%d-%d-%d' % info.date_time, info.external_attr, info.internal_attr,
              info.file_size, info.create_system, info.extract_version)
)";
  const CommandResult read = RunPython(dir_, script);
  ASSERT_EQ(read.exitCode, 0) << read.output;
  std::istringstream lines(read.output);
  for (size_t i = 0; i < entries.size(); ++i) {
    const NewEntry& e = entries[i];
    SCOPED_TRACE(e.name);
    std::string name, date;
    uint32_t crc = 0, method = 0, flags = 0, external = 0, internal = 0, size = 0, system = 0,
             version = 0;
    // Extraction splits at white space, so the entry names must contain none; the script joins the
    // date parts with '-' to keep them one token.
    ASSERT_TRUE(lines >> name >> crc >> method >> flags >> date >> external >> internal >> size >>
                system >> version);
    EXPECT_EQ(name, e.name);
    EXPECT_EQ(crc, Crc32(e.data));
    EXPECT_EQ(method, static_cast<uint32_t>(e.method));
    EXPECT_EQ(date, "2010-3-15-13-45-30");
    EXPECT_EQ(external, e.info.externalAttributes);
    // The expected flag comes from zlib itself for deflated entries, so the late control byte
    // needs no hard-coded answer at either level.
    EXPECT_EQ(internal, e.method == 8 ? ZlibTextFlag(e.data, e.level) : 0u);
    EXPECT_EQ(size, e.data.size());
    EXPECT_EQ(system, 3u);
    EXPECT_EQ(version, 20u);
    EXPECT_EQ(ReadFile(dir_ / ("entry" + std::to_string(i))), e.data);
  }
}

TEST_F(ZipArchiveTest, OwnReaderReadsBackEverything) {
  const std::vector<NewEntry> entries = VarietyOfEntries();
  // With pieces of one byte every byte arrives in its own WriteFileInZip call, the hardest case
  // for the joining of input across calls.
  WriteArchive(path_, entries, 1);
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(path_.c_str()));
  const std::vector<ReadBack> back = ReadAllEntries(archive);
  // Stops the test on a mismatch, since the loop indexes both lists by the same counter.
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].name, entries[i].name);
    EXPECT_EQ(back[i].data, entries[i].data);
    EXPECT_EQ(back[i].closeStatus, ZipStatus::kOk);
  }
}

TEST_F(ZipArchiveTest, DateTimeFromInfoOrZero) {
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(path_.c_str()));
  ZipNewEntryInfo tmStyle;
  tmStyle.dateTime = ZipDateTimeFromDosDateTime(0x3C6F6DAF);
  // The year counted from 1900, as in struct tm, so 110 means 2010. Encoding must lead back to the
  // value the date was decoded from.
  tmStyle.dateTime.year = 110;
  ZipNewEntryInfo explicitValue;
  explicitValue.dosDateTime = 0x12345678;
  // Both forms are set and disagree on purpose: the one read back below shows that dosDateTime
  // takes precedence.
  explicitValue.dateTime = tmStyle.dateTime;
  ASSERT_EQ(zip.OpenFileInZip("no-info", nullptr, 0, 0), ZipStatus::kOk);
  ASSERT_EQ(zip.OpenFileInZip("encoded", &tmStyle, 0, 0), ZipStatus::kOk);
  ASSERT_EQ(zip.OpenFileInZip("explicit", &explicitValue, 0, 0), ZipStatus::kOk);
  ASSERT_EQ(zip.OpenFileInZip(nullptr, nullptr, 8, 6), ZipStatus::kOk);
  ASSERT_EQ(zip.Close(), ZipStatus::kOk);

  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(path_.c_str()));
  const std::vector<ReadBack> back = ReadAllEntries(archive);
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(back[0].info.dosDateTime, 0u);
  EXPECT_EQ(back[1].info.dosDateTime, 0x3C6F6DAFu);
  EXPECT_EQ(back[2].info.dosDateTime, 0x12345678u);
  EXPECT_EQ(back[3].name, "-") << "a null name";
}

TEST_F(ZipArchiveTest, CallsOutOfOrderAreParamErrors) {
  ZipArchive zip;
  char byte = 'x';
  // No archive is open yet, so each call is refused, Close included.
  EXPECT_EQ(zip.OpenFileInZip("a", nullptr, 8, 6), ZipStatus::kParamError);
  EXPECT_EQ(zip.WriteFileInZip(&byte, 1), ZipStatus::kParamError);
  EXPECT_EQ(zip.CloseFileInZip(), ZipStatus::kParamError);
  EXPECT_EQ(zip.Close(), ZipStatus::kParamError);
  ASSERT_TRUE(zip.Open(path_.c_str()));
  // The archive is open now but has no current entry, so writing and closing an entry are still
  // refused.
  EXPECT_EQ(zip.WriteFileInZip(&byte, 1), ZipStatus::kParamError);
  EXPECT_EQ(zip.CloseFileInZip(), ZipStatus::kParamError);
  // An unsupported method is refused as a parameter error, while a bad level on a supported method
  // comes back as a stream error.
  EXPECT_EQ(zip.OpenFileInZip("a", nullptr, 12, 6), ZipStatus::kParamError);
  EXPECT_EQ(zip.OpenFileInZip("a", nullptr, 8, 42), ZipStatus::kStreamError)
      << "zlib refuses the level";
  EXPECT_EQ(zip.CloseFileInZip(), ZipStatus::kParamError) << "no entry after a failed open";
  // None of the refused calls has spoiled the archive: it still closes normally.
  EXPECT_EQ(zip.Close(), ZipStatus::kOk);
  EXPECT_FALSE(zip.Open((dir_ / "missing/dir/out.zip").c_str()));
  EXPECT_FALSE(zip.IsOpen());
}

TEST_F(ZipArchiveTest, NamesMustFitTheirLengthField) {
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(path_.c_str()));
  // The name length is a 16-bit field, so 65535 is the longest name that fits. The refused name
  // comes first to show that the archive stays usable and that the next name becomes the first
  // entry.
  EXPECT_EQ(zip.OpenFileInZip(std::string(65536, 'n').c_str(), nullptr, 0, 0),
            ZipStatus::kParamError);
  EXPECT_EQ(zip.OpenFileInZip(std::string(65535, 'n').c_str(), nullptr, 0, 0), ZipStatus::kOk);
  ASSERT_EQ(zip.Close(), ZipStatus::kOk);
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(path_.c_str()));
  const ReadBack back = ReadCurrentEntry(archive);
  EXPECT_EQ(back.info.nameSize, 65535u);
  EXPECT_EQ(back.openStatus, ZipStatus::kOk);
}

TEST_F(ZipArchiveTest, ExistingFileIsTruncated) {
  // Much longer than the end record, so any old bytes left in place would show in the size.
  WriteFile(path_, std::string(100000, 'z'));
  EXPECT_EQ(WriteArchive(path_, {}).size(), EndRecord::kSize);
}

TEST_F(ZipArchiveTest, CloseFinishesAnOpenEntry) {
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(path_.c_str()));
  ASSERT_EQ(zip.OpenFileInZip("a", nullptr, 8, 9), ZipStatus::kOk);
  // No CloseFileInZip follows, so Close has to end the deflate stream and complete the entry for
  // the data to be readable.
  ASSERT_EQ(zip.WriteFileInZip("abc", 3), ZipStatus::kOk);
  ASSERT_EQ(zip.Close(), ZipStatus::kOk);
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(path_.c_str()));
  EXPECT_EQ(ReadCurrentEntry(archive).data, "abc");
}

// On Linux each write to /dev/full fails for lack of space, while opening it succeeds.
TEST_F(ZipArchiveTest, FullDiskIsAnIoError) {
  // Small writes only reach the file when the buffer is written out; the
  // last of them at Close, which must then fail.
  if (!PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const struct {
    size_t dataSize;
    const char* failedStep;  // "" when only Close fails
  } cases[] = {{10, ""}, {300000, "WriteFileInZip"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataSize);
    ZipArchive zip;
    ASSERT_TRUE(zip.Open("/dev/full"));
    const OneEntrySteps steps = WriteOneEntry(zip, "a", PatternData(c.dataSize, 6));
    ExpectIoErrorAt(steps, c.failedStep);
    // A failed Close still leaves the archive closed.
    EXPECT_FALSE(zip.IsOpen());
  }
}

TEST_F(ZipArchiveTest, OpeningTheNextEntryClosesTheOpenOne) {
  const std::vector<NewEntry> entries = {Entry("one", PatternData(20000, 1)),
                                         Entry("two", "2", 0, 0), Entry("three", "")};
  // Held in memory because the same path is overwritten below. This version feeds pieces of at
  // most 10000 bytes, the second one whole entries, so equal files also show that the piece size
  // does not affect the output. The empty entry gets a write of zero bytes there, which must
  // succeed and change nothing.
  const std::string explicitClose = WriteArchive(path_, entries);
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(path_.c_str()));
  for (const NewEntry& e : entries) {
    ASSERT_EQ(zip.OpenFileInZip(e.name.c_str(), &e.info, e.method, e.level), ZipStatus::kOk);
    ASSERT_EQ(zip.WriteFileInZip(e.data.data(), static_cast<uint32_t>(e.data.size())),
              ZipStatus::kOk);
  }
  ASSERT_EQ(zip.Close(), ZipStatus::kOk);
  EXPECT_EQ(ReadFile(path_), explicitClose);
}

TEST_F(ZipArchiveTest, AttributesAsGiven) {
  // A run of letters that deflate would call text, so a detection wrongly applied to stored data
  // would set bit 0; the value given is even after the cut to the low half, 0x2344 plus 1, and is
  // expected back unchanged as 0x2345.
  NewEntry stored = Entry("stored-text", std::string(1000, 't'), 0, 0);
  stored.info.internalAttributes = 0x12345;  // only the low 16 bits fit
  stored.info.externalAttributes = 0xFEDCBA98;
  NewEntry binary = Entry("binary", PatternData(8000, 4).substr(4096), 8, 6);
  binary.info.internalAttributes = 0;
  const std::string bytes = WriteArchive(path_, {stored, binary});
  const size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  EXPECT_EQ(Get16(bytes, central + 36), 0x2345u) << "no text detection for stored data";
  EXPECT_EQ(Get32(bytes, central + 38), 0xFEDCBA98u);
  // The first record has no extra field and no comment, so the next one follows after its 46 fixed
  // bytes and the name.
  const size_t second = central + 46 + stored.name.size();
  EXPECT_EQ(Get16(bytes, second + 36), 0u) << "deflate saw binary data";
}

// A UTC time given with the entry goes into an extended timestamp block
// (0x5455: flags 1, the seconds) behind the name of both records, beside a
// ZIP64 block where there is one; a time the block cannot hold, or none,
// leaves both records without extra data. Python and unzip read the result.
TEST_F(ZipArchiveTest, UtcTimeAsExtendedTimestampInBothRecords) {
  // The limits are those of a signed 32-bit number of seconds from 0 up. The int64_t in the
  // after-2038 case keeps the addition from overflowing. The case named none sets a time but not
  // the flag, which alone must keep the block out.
  const struct {
    const char* name;
    bool given;
    int64_t time;
    int method;
    uint64_t expectedSize;
    bool written;
  } cases[] = {
      {"stored", true, 1589710831, 0, 5, true},
      {"deflated", true, 1589710831, 8, 5, true},
      {"zip64-local", true, 1700000000, 8, kUnknownEntrySize, true},
      {"epoch", true, 0, 8, 5, true},
      {"last-signed", true, INT32_MAX, 8, 5, true},
      {"before-1970", true, -1, 8, 5, false},
      {"after-2038", true, int64_t{INT32_MAX} + 1, 8, 5, false},
      {"none", false, 1589710831, 8, 5, false},
  };
  std::vector<NewEntry> entries;
  for (const auto& c : cases) {
    NewEntry e = Entry(c.name, "hello", c.method, c.method == 0 ? 0 : 6);
    e.info.hasUtcModificationTime = c.given;
    e.info.utcModificationTime = c.time;
    e.info.expectedSize = c.expectedSize;
    entries.push_back(e);
  }
  const std::string bytes = WriteArchive(path_, entries);

  // Local headers are walked from offset 0 and directory records from the first signature found.
  // The signature checks in the loop catch a wrong step at the next entry.
  size_t local = 0;
  size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Get32(bytes, local), 0x04034B50u);
    ASSERT_EQ(Get32(bytes, central), 0x02014B50u);
    const size_t nameSize = std::string(c.name).size();
    const std::string localExtra = bytes.substr(local + 30 + nameSize, Get16(bytes, local + 28));
    const std::string centralExtra =
        bytes.substr(central + 46 + nameSize, Get16(bytes, central + 30));
    std::string block;
    if (c.written) {
      // The explicit length is needed because the literal contains a zero byte. 'U' and 'T' are
      // 0x5455 in little-endian order, then come the size 5 and the flags 1.
      block = std::string("UT\x05\x00\x01", 5);
      // Low byte first: 1589710831 is 0x5EC10FEF and becomes EF 0F C1 5E.
      for (int i = 0; i < 4; ++i)
        block += static_cast<char>(static_cast<uint64_t>(c.time) >> (8 * i));
    }
    const bool zip64 = c.expectedSize == kUnknownEntrySize;
    // The local header's ZIP64 block (20 bytes) comes first.
    EXPECT_EQ(localExtra.substr(zip64 ? 20 : 0), block);
    if (zip64) {
      EXPECT_EQ(Get16(localExtra, 0), 1u);
    }
    EXPECT_EQ(centralExtra, block);
    // The compressed size is taken from the directory record, where it is a plain 32-bit value in
    // the ZIP64 case as well.
    local += 30 + nameSize + localExtra.size() + Get32(bytes, central + 20);
    central += 46 + nameSize + centralExtra.size() + Get16(bytes, central + 32);
  }

  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(path_.c_str()));
  const std::vector<ReadBack> back = ReadAllEntries(archive);
  ASSERT_EQ(back.size(), std::size(cases));
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].data, "hello") << cases[i].name;
    EXPECT_EQ(back[i].closeStatus, ZipStatus::kOk) << cases[i].name;
    EXPECT_EQ(back[i].info.hasUtcModificationTime, cases[i].written) << cases[i].name;
    if (cases[i].written) {
      EXPECT_EQ(back[i].info.utcModificationTime, cases[i].time);
    }
  }
  archive.Close();
  // Placed after the checks with the own reader, so those run even where the peers are missing.
  if (!HaveProgram("python3") || !HaveProgram("unzip")) GTEST_SKIP() << "peers not installed";
  EXPECT_EQ(RunCommand("unzip -tqq " + ShellQuote(path_)).exitCode, 0);
  // The 8 in the script is the number of cases above and must change with them. None from testzip
  // means that no entry failed its CRC check.
  const CommandResult python = RunCommand(
      "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "print(z.testzip(), [z.read(n) for n in z.namelist()] == [b'hello'] * 8)\" " +
      ShellQuote(path_));
  EXPECT_EQ(python.output, "None True\n");
}

// A file object that keeps the bytes in memory and can fail after a number
// of bytes written.
class HighOffsetFileIO : public ZipFileIO {
 public:
  // base is the offset at which the file seems to begin: it is the initial position and
  // corresponds to index 0 of bytes_. A failAfter of 0 makes every write that has data fail.
  explicit HighOffsetFileIO(uint32_t base, uint32_t failAfter = 0xFFFFFFFF)
      : base_(base), failAfter_(failAfter) {}
  bool Open(const char*, uint32_t) override { return true; }
  uint32_t Read(void*, uint32_t) override { return 0; }
  uint32_t Write(const void* buffer, uint32_t size) override {
    // A write that would pass the limit is refused whole, with nothing stored or counted. The
    // count covers all accepted bytes, so overwriting earlier ones after a Seek uses up the limit
    // too.
    if (written_ + size > failAfter_) return 0;
    written_ += size;
    // Positions below base_ have no place in bytes_; Seek does not check for them.
    const size_t at = position_ - base_;
    if (bytes_.size() < at + size) bytes_.resize(at + size);
    bytes_.replace(at, size, static_cast<const char*>(buffer), size);
    position_ += size;
    return size;
  }
  uint64_t Tell() override { return position_; }
  bool Seek(uint64_t offset, int origin) override {
    if (origin != SeekSet) return false;
    position_ = offset;
    return true;
  }
  bool Close() override {
    ++closes_;
    return true;
  }

  // Static, so that the count can be read without the object, which the tests hand to the archive
  // and do not keep. It is shared by all instances and has to be reset before each use.
  static inline int closes_ = 0;

 private:
  uint64_t base_;
  // Initialized from base_, which therefore has to be declared first.
  uint64_t position_ = base_;
  uint64_t written_ = 0;
  uint64_t failAfter_;
  std::string bytes_;
};

// An entry said to fit 32-bit sizes when it was opened has no room for
// ZIP64 sizes in its local header: data beyond them is refused.
TEST(ZipArchiveLimits, UncompressedSizeMustStayBelow4GiB) {
  ZipArchive zip;
  ASSERT_TRUE(zip.Open("unused", new HighOffsetFileIO(0)));
  ASSERT_EQ(zip.OpenFileInZip("a", nullptr, 0, 0), ZipStatus::kOk);
  ASSERT_EQ(zip.WriteFileInZip("x", 1), ZipStatus::kOk);
  // Refused before a byte of the (too small) buffer is touched.
  const char tiny[1] = {'y'};
  // One byte is already in the entry, so the total would be exactly 4 GiB, one more than 32 bits
  // can hold.
  EXPECT_EQ(zip.WriteFileInZip(tiny, 0xFFFFFFFF), ZipStatus::kParamError);
  EXPECT_EQ(zip.CloseFileInZip(), ZipStatus::kOk) << "the refused data was not taken";
  EXPECT_EQ(zip.Close(), ZipStatus::kOk);
}

TEST(ZipArchiveLimits, FailedWritesGiveIoErrorAndStillClose) {
  // The local header, the data in pieces of the write buffer, the rest of
  // the data when the entry closes, the central directory.
  const struct {
    // The header with its name takes 30 + 5 bytes, so limits up to 31 fail at the open. Header and
    // data make 40035, which passes 40000 only with the last piece, written when the entry closes.
    // At 40100 the entry fits, but the directory record (46 + 5) and the end record (22) bring the
    // total to at least 40108.
    uint32_t failAfter;
    const char* failedStep;  // "" when only Close fails
  } cases[] = {{0, "OpenFileInZip"},      {10, "OpenFileInZip"},     {31, "OpenFileInZip"},
               {16384, "WriteFileInZip"}, {40000, "CloseFileInZip"}, {40100, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failAfter);
    HighOffsetFileIO::closes_ = 0;
    ZipArchive zip;
    ASSERT_TRUE(zip.Open("unused", new HighOffsetFileIO(0, c.failAfter)));
    const OneEntrySteps steps = WriteOneEntry(zip, "entry", PatternData(40000, 3));
    ExpectIoErrorAt(steps, c.failedStep);
    // Whatever step failed, the file object is closed exactly once.
    EXPECT_EQ(HighOffsetFileIO::closes_, 1);
    EXPECT_FALSE(zip.IsOpen());
  }
}

}  // namespace
}  // namespace zef::test
