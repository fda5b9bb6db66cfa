// Whole files or none: an entry that fails while its file is written leaves
// nothing new in the folder, and the file that had the name as it was,
// whether the file system has unnamed files or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/unzip_driver.h"
#include "platform/held_folder.h"
#include "support/channel_capture.h"
#include "support/file_size_limit.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zefarchiver/entries.h"

namespace zef {
namespace {

using test::BuildZip;
using test::ChannelCapture;
using test::MakeDirs;
using test::MakeStored;
using test::ModeOf;
using test::NamesIn;
using test::RawEntry;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Runs archives that fail in different ways, and one that is good, through extraction and compares
// the target folder's names and contents with what was there before. Failures supplies the broken
// entries, all under one name, and ExtractInto opens and extracts an archive and hands back its
// status. The driver tests repeat everything with unnamed pending files allowed and not allowed.
// ScopedUnnamed sets that switch and its destructor always sets it to true, not to the earlier
// value, so instances must not be nested.
class ScopedUnnamed {
 public:
  explicit ScopedUnnamed(bool allow) { AllowUnnamedPendingFiles(allow); }
  ~ScopedUnnamed() { AllowUnnamedPendingFiles(true); }
  ScopedUnnamed(const ScopedUnnamed&) = delete;
  ScopedUnnamed& operator=(const ScopedUnnamed&) = delete;
};

struct Failure {
  const char* what;
  RawEntry entry;
  size_t fileSizeLimit;  // a full disk after this many bytes; 0 for none
};

// Every entry is named d/f.bin, because the test creates and checks out/d/f.bin for all of them.
std::vector<Failure> Failures() {
  const std::string data = test::PatternData(200000, 7);
  std::vector<Failure> failures;
  RawEntry crc = MakeStored("d/f.bin", data);
  // The data is complete and only the checksum is wrong, so the failure can show only after all
  // 200000 bytes have been read.
  crc.crc32 = 1;
  failures.push_back({"CRC mismatch", crc, 0});
  RawEntry shortStored = MakeStored("d/f.bin", data);
  // The entry claims 200100 bytes while its payload holds 200000.
  shortStored.uncompressedSize = static_cast<uint32_t>(data.size() + 100);
  failures.push_back({"stored data shorter than its size", shortStored, 0});
  RawEntry cut = test::MakeDeflated("d/f.bin", data);
  const std::string whole = test::RawDeflate(data);
  // Only the payload is replaced, so the stream breaks off before its end.
  cut.payload = whole.substr(0, whole.size() / 2);
  failures.push_back({"deflate data cut in half", cut, 0});
  RawEntry damaged = test::MakeDeflated("d/f.bin", data);
  // The first 1000 bytes are validly compressed, so some output can come before the failure; 64
  // bytes of 0xff stand where the rest should be.
  damaged.payload = test::RawDeflate(data.substr(0, 1000)) + std::string(64, '\xff');
  failures.push_back({"damaged deflate data", damaged, 0});
#ifndef _WIN32
  // The entry itself is good: writing stops at 50000 of its 200000 bytes. The data must stay
  // longer than the limit for this case to fail.
  failures.push_back({"full disk", MakeStored("d/f.bin", data), 50000});
#endif
  return failures;
}

// The folder is a plain prefix to the entry names, so callers end it with '/': "out/" and
// "d/f.bin" give out/d/f.bin. A result of 1 can also mean that the archive did not open.
int32_t ExtractInto(const std::string& archive, const std::string& folder, size_t limit) {
  UnzipDriver driver(true, true);
  if (driver.OpenInFolder(archive.c_str(), folder.c_str(), true, true) != 0) return 1;
#ifndef _WIN32
  if (limit != 0) {
    // Set only after the archive is open and lifted on return, so the limit does not touch the
    // files the test writes itself.
    test::ScopedFileSizeLimit full(limit);
    return driver.ExtractAll(true);
  }
#else
  static_cast<void>(limit);
#endif
  return driver.ExtractAll(true);
}

TEST(WholeFilesTest, AFailedEntryLeavesNothingNewAndTheOldFileAsItWas) {
  for (const bool unnamed : {true, false}) {
    ScopedUnnamed way(unnamed);
    for (const Failure& failure : Failures()) {
      for (const bool before : {false, true}) {
        SCOPED_TRACE(testing::Message() << failure.what << (unnamed ? ", unnamed" : ", named")
                                        << (before ? ", over a file" : ", a new file"));
        TempDir dir;
        WriteFile(dir / "a.zef", BuildZip({failure.entry}));
        MakeDirs(dir / "out/d");
        if (before) WriteFile(dir / "out/d/f.bin", "the file before");
        // Taken after the old file is written, so it holds f.bin or nothing; a working file left
        // under any other name makes the later comparison fail.
        const std::vector<std::string> names = NamesIn(dir / "out/d");
        ChannelCapture capture;
        EXPECT_NE(ExtractInto(dir / "a.zef", dir / "out/", failure.fileSizeLimit), 0);
        EXPECT_NE(capture.ErrorText(), "");
        EXPECT_EQ(NamesIn(dir / "out/d"), names);
        if (before) {
          EXPECT_EQ(ReadFile(dir / "out/d/f.bin"), "the file before");
        }
      }
    }
  }
}

TEST(WholeFilesTest, FilesThatAreWrittenWholeLeaveNothingElse) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    ScopedUnnamed way(unnamed);
    TempDir dir;
    WriteFile(dir / "a.zef", BuildZip({MakeStored("d/one.txt", "one"),
                                       MakeStored("d/ro.txt", "read-only", 0100444),
                                       test::MakeDeflated("d/two.txt", std::string(100000, '2'))}));
    MakeDirs(dir / "out/d");
    WriteFile(dir / "out/d/one.txt", "the file before");
    // The second round finds the first round's files in place, so it also replaces the read-only
    // ro.txt.
    for (int round = 0; round < 2; ++round) {
      ChannelCapture capture;
      EXPECT_EQ(ExtractInto(dir / "a.zef", dir / "out/", 0), 0) << capture.ErrorText();
      EXPECT_EQ(NamesIn(dir / "out/d"), (std::vector<std::string>{"one.txt", "ro.txt", "two.txt"}));
      EXPECT_EQ(ReadFile(dir / "out/d/one.txt"), "one");
      EXPECT_EQ(ReadFile(dir / "out/d/two.txt"), std::string(100000, '2'));
#ifndef _WIN32
      EXPECT_EQ(ModeOf(dir / "out/d/ro.txt"), 0444u);
#endif
    }
  }
}

// The entries interface extracts through the same steps.
TEST(WholeFilesTest, TheEntriesInterfaceLeavesNoPartialFile) {
  TempDir dir;
  RawEntry crc = MakeStored("f.bin", "data whose CRC is wrong");
  crc.crc32 = 1;
  WriteFile(dir / "a.zef", BuildZip({crc}));
  MakeDirs(dir / "out");
  zef_archive* archive = nullptr;
  ASSERT_EQ(zef_open((dir / "a.zef").c_str(), &archive, nullptr), ZEF_OK);
  zef_extract_options options{};
  // The options hold only a pointer, so this string must outlive both extract calls.
  const std::string folder = dir / "out";
  options.folder = folder.c_str();
  ChannelCapture capture;
  EXPECT_EQ(zef_entry_extract(archive, 0, &options, nullptr), ZEF_ERR_CRC);
  // The first call had no file to replace; the second meets one. The folder is listed after both,
  // so a working file left by either would show.
  WriteFile(dir / "out/f.bin", "the file before");
  EXPECT_EQ(zef_entry_extract(archive, 0, &options, nullptr), ZEF_ERR_CRC);
  zef_close(archive);
  EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{"f.bin"});
  EXPECT_EQ(ReadFile(dir / "out/f.bin"), "the file before");
}

}  // namespace
}  // namespace zef
