// Opening archives by name and reading single entries into memory.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "extract/unzip_driver.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zefarchiver/reader.h"

namespace zef {
namespace {

using test::BuildZip;
using test::BuildZip64;
using test::ChannelCapture;
using test::MakeDeflated;
using test::MakeStored;
using test::PathExists;
using test::RawEntry;
using test::ReadFile;
using test::ScopedChdir;
using test::TempDir;
using test::WriteFile;
using test::Zip64Layout;

std::string SingleEntryZip(const std::string& name, const std::string& data) {
  return BuildZip({MakeStored(name, data)});
}

// Reads through the exported call; the buffer's first bytes are returned.
struct ReadResult {
  bool ok = false;
  void* buffer = nullptr;
};

ReadResult Read(const std::string& archive, const char* entry) {
  ReadResult result;
  static char marker;
  result.buffer = &marker;
  result.ok = ReadOneFileFromZef(archive.c_str(), entry, &result.buffer);
  if (result.buffer == &marker) result.buffer = nullptr;
  return result;
}

// The position of a virtual function in its class's table, from a pointer
// to it in the Itanium C++ ABI (x86-64 keeps 1 + the byte offset, ARM the
// byte offset with the virtual mark in the adjustment).
template <typename Member>
size_t SlotOf(Member member) {
  struct {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  } raw;
  static_assert(sizeof member == sizeof raw, "Itanium member pointer");
  std::memcpy(&raw, &member, sizeof raw);
#if defined(__arm__) || defined(__aarch64__)
  return raw.pointer / sizeof(void*);
#else
  return (raw.pointer - 1) / sizeof(void*);
#endif
}

TEST(ReaderInterfaceTest, OperationsKeepTheirSlotsBehindTheDestructor) {
  // The destructor takes the first two entries (complete and deleting).
  const size_t first = 2;
  EXPECT_EQ(SlotOf(&ZEFArchReader::OpenWithSettings), first + 0);
  EXPECT_EQ(SlotOf(&ZEFArchReader::Open), first + 1);
  EXPECT_EQ(SlotOf(&ZEFArchReader::OpenWithFolder), first + 2);
  EXPECT_EQ(SlotOf(&ZEFArchReader::OpenWithStoredSettings), first + 3);
  EXPECT_EQ(SlotOf(&ZEFArchReader::OpenInFolder), first + 4);
  EXPECT_EQ(SlotOf(&ZEFArchReader::ExtractEntry), first + 5);
  EXPECT_EQ(SlotOf(&ZEFArchReader::ExtractAll), first + 6);
  EXPECT_EQ(SlotOf(&ZEFArchReader::List), first + 7);
  EXPECT_EQ(SlotOf(&ZEFArchReader::Close), first + 8);
  EXPECT_EQ(SlotOf(&ZEFArchReader::ExtractEntries), first + 9);
  EXPECT_EQ(SlotOf(&ZEFArchReader::ExtractAllTo), first + 10);
  EXPECT_EQ(SlotOf(&ZEFArchReader::ExtractArchive), first + 11);
  EXPECT_EQ(SlotOf(&ZEFArchReader::ListArchive), first + 12);
  EXPECT_EQ(SlotOf(&ZEFArchReader::SetOverwrite), first + 13);
  EXPECT_EQ(SlotOf(&ZEFArchReader::GetOverwrite), first + 14);
  EXPECT_EQ(SlotOf(&ZEFArchReader::SetUsePaths), first + 15);
  EXPECT_EQ(SlotOf(&ZEFArchReader::GetUsePaths), first + 16);
}

// The single-entry read finds a name of any length the format holds.
TEST(ArchiveOpenTest, LongEntryNamesAreRead) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  const std::string longName = std::string(40000, 'p') + "/x.txt";
  WriteFile("app.zef", SingleEntryZip(longName, "far down"));
  ReadResult read = Read("app", longName.c_str());
  ASSERT_TRUE(read.ok);
  EXPECT_STREQ(static_cast<char*>(read.buffer), "far down");
  std::free(read.buffer);
  EXPECT_FALSE(Read("app", (longName + "y").c_str()).ok);
}

TEST(ArchiveOpenTest, PlainNameWinsOverZefSuffix) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", SingleEntryZip("which.txt", "from app.zef"));
  ReadResult zefOnly = Read("app", "which.txt");
  ASSERT_TRUE(zefOnly.ok);
  EXPECT_STREQ(static_cast<char*>(zefOnly.buffer), "from app.zef");
  std::free(zefOnly.buffer);

  WriteFile("app", SingleEntryZip("which.txt", "from app"));
  ReadResult both = Read("app", "which.txt");
  ASSERT_TRUE(both.ok);
  EXPECT_STREQ(static_cast<char*>(both.buffer), "from app");
  std::free(both.buffer);

  // A name ending in ".zef" that does not exist gets a second ".zef".
  WriteFile("twice.zef.zef", SingleEntryZip("which.txt", "from twice.zef.zef"));
  ReadResult twice = Read("twice.zef", "which.txt");
  ASSERT_TRUE(twice.ok);
  EXPECT_STREQ(static_cast<char*>(twice.buffer), "from twice.zef.zef");
  std::free(twice.buffer);
}

TEST(ArchiveOpenTest, MissingAndUnreadableArchives) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  {
    ChannelCapture capture;
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.Open("missing.zef", true, true), -102);
    EXPECT_EQ(capture.ErrorText(), "The ZEF archive 'missing.zef' does not exist!\n");
  }
  {
    // The message shows the name as it was cut before the test.
    ChannelCapture capture;
    UnzipDriver driver(true, true);
    const std::string longName(300, 'q');
    EXPECT_EQ(driver.Open(longName.c_str(), true, true), -102);
    EXPECT_EQ(capture.ErrorText(),
              "The ZEF archive '" + std::string(255, 'q') + "' does not exist!\n");
  }
  {
    WriteFile("junk.zef", "this is not a zip file at all");
    ChannelCapture capture;
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.Open("junk", true, true), -104);
    EXPECT_EQ(capture.ErrorText(), "Cannot open ZEF archive file\n 'junk'\n or \n 'junk.zip'\n");
    EXPECT_EQ(driver.Close(), -102);  // stayed closed
  }
  {
    // The cut name exists but is no archive: the message shows the name as
    // the caller gave it, twice.
    test::MakeDirs(std::string(200, 'd'));
    const std::string cut = std::string(200, 'd') + "/" + std::string(54, 'j');
    const std::string full = cut + std::string(45, 'x');
    ASSERT_EQ(cut.size(), 255u);
    WriteFile(cut, "not a zip file");
    ChannelCapture capture;
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.Open(full.c_str(), true, true), -104);
    EXPECT_EQ(capture.ErrorText(),
              "Cannot open ZEF archive file\n '" + full + "'\n or \n '" + full + ".zip'\n");
  }
  {
    // A folder of the plain name is not taken for the archive.
    test::MakeDirs("pkg");
    WriteFile("pkg.zef", SingleEntryZip("a", "1"));
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.Open("pkg", true, true), 0);
  }
}

TEST(ArchiveOpenTest, OpenOperationsSetTheExtractionFolder) {
  // Where the entry lands shows the extraction folder; without paths the
  // file goes to the current folder, so paths are on for each extraction.
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", SingleEntryZip("a", "1"));
  UnzipDriver driver(false, false);
  EXPECT_EQ(driver.OpenWithSettings("app.zef", "ignored/", true, true), 0);
  EXPECT_TRUE(driver.GetOverwrite());
  EXPECT_TRUE(driver.GetUsePaths());
  EXPECT_EQ(driver.ExtractAll(false), 0);
  EXPECT_EQ(ReadFile("app_kzo/a"), "1");
  EXPECT_FALSE(PathExists("ignored"));
  EXPECT_EQ(driver.Close(), 0);

  // The folder is taken as it is given, with no '/' added.
  EXPECT_EQ(driver.OpenInFolder("app", "out", false, false), 0);
  EXPECT_FALSE(driver.GetOverwrite());
  EXPECT_FALSE(driver.GetUsePaths());
  driver.SetUsePaths(true);
  EXPECT_EQ(driver.ExtractAll(false), 0);
  EXPECT_EQ(ReadFile("outa"), "1");
  EXPECT_EQ(driver.Close(), 0);

  std::filesystem::remove("app_kzo/a");
  driver.SetOverwrite(true);
  driver.SetUsePaths(false);
  EXPECT_EQ(driver.OpenWithFolder("app", "elsewhere/"), 0);
  EXPECT_TRUE(driver.GetOverwrite());
  EXPECT_FALSE(driver.GetUsePaths());
  driver.SetUsePaths(true);
  EXPECT_EQ(driver.ExtractAll(false), 0);
  EXPECT_EQ(ReadFile("app_kzo/a"), "1");
  EXPECT_FALSE(PathExists("elsewhere"));
  EXPECT_EQ(driver.Close(), 0);
  EXPECT_EQ(driver.Close(), -102);
}

TEST(ReadOneFileTest, BufferHoldsTheEntryAndATerminator) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  const RawEntry text = MakeStored("data/readme.txt", "0123456789");
  const RawEntry empty = MakeStored("empty");
  const RawEntry packed = MakeDeflated("packed.bin", std::string(100000, 'z') + "end");
  WriteFile("a.zef", BuildZip({text, empty, packed}));

  ReadResult r = Read("a", "DATA/README.TXT");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(std::memcmp(r.buffer, "0123456789\0", 11), 0);
  std::free(r.buffer);

  r = Read("a", "empty");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(*static_cast<char*>(r.buffer), '\0');
  std::free(r.buffer);

  r = Read("a", "packed.bin");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(std::string(static_cast<char*>(r.buffer)), packed.data);
  std::free(r.buffer);
}

TEST(ReadOneFileTest, ANameStoredExactlyWinsOverOneThatDiffersInCase) {
  // Made on a system where both are real files: each name finds its own.
  TempDir dir;
  ScopedChdir cd(dir.path());
  RawEntry upper;
  upper.name = "cs/Makefile";
  upper.data = "upper";
  RawEntry lower;
  lower.name = "cs/makefile";
  lower.data = "lower";
  RawEntry other;
  other.name = "cs/MAKEFILE.bak";
  other.data = "bak";
  WriteFile("a.zef", BuildZip({upper, lower, other}));
  const struct {
    const char* asked;
    const char* found;  // nullptr: no entry
  } cases[] = {
      {"cs/Makefile", "upper"}, {"cs/makefile", "lower"},   {"CS/MAKEFILE", "upper"},
      {"cs/makeFILE", "upper"}, {"cs/makefile.BAK", "bak"}, {"cs/Makefil", nullptr},
  };
  for (const auto& c : cases) {
    const ReadResult r = Read("a", c.asked);
    EXPECT_EQ(r.ok, c.found != nullptr) << c.asked;
    if (r.ok) {
      EXPECT_EQ(std::string(static_cast<char*>(r.buffer)), c.found) << c.asked;
      std::free(r.buffer);
    }
    // The reader interface finds the same entry.
    if (c.found == nullptr) continue;
    TempDir out;
    UnzipDriver driver(true, true);
    ASSERT_EQ(driver.OpenInFolder("a", (out.path() + "/").c_str(), true, true), 0);
    EXPECT_EQ(driver.ExtractEntry(c.asked, true), 0) << c.asked;
    const std::string stored = c.found == std::string("lower") ? "cs/makefile"
                               : c.found == std::string("bak") ? "cs/MAKEFILE.bak"
                                                               : "cs/Makefile";
    EXPECT_EQ(test::ReadFile(out / stored), c.found) << c.asked;
  }
}

TEST(ReadOneFileTest, FailuresLeaveThePointerAlone) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  const RawEntry good = MakeStored("data/readme.txt", "hello");
  RawEntry badCrc = good;
  badCrc.name = "badcrc";
  badCrc.crc32 = 0x12345678;
  RawEntry shortStored = good;
  shortStored.name = "short-stored";
  shortStored.uncompressedSize = 10;  // only 5 bytes follow
  RawEntry shortDeflate = good;
  shortDeflate.name = "short-deflate";
  shortDeflate.deflate = true;
  shortDeflate.uncompressedSize = 10;  // the stream ends after 5
  shortDeflate.crc32 = test::Crc32(good.data);
  RawEntry huge = good;
  huge.name = "huge";
  huge.uncompressedSize = 0xFFFFFFFF;
  RawEntry broken = good;
  broken.name = "broken";
  broken.deflate = true;
  broken.payload = std::string("\xFF\xFF\xFF\xFF", 4);
  WriteFile("a.zef", BuildZip({good, badCrc, shortStored, shortDeflate, huge, broken}));

  const struct {
    const char* entry;
    const char* errors;
  } cases[] = {
      {"data\\readme.txt", "File 'data\\readme.txt' not found in the zipfile\n"},
      {"nothere", "File 'nothere' not found in the zipfile\n"},
      {"badcrc", "Error\nwith zipfile in CloseCurrentFile\n"},
      {"short-stored", "Error\nwith zipfile in unzReadCurrentFile\n"},
      {"short-deflate", "Error\nwith zipfile in unzReadCurrentFile\n"},
      {"huge", nullptr},  // a failed read, or no memory for 4 GiB
      {"broken", "Error\nwith zipfile in unzReadCurrentFile\n"},
  };
  for (const auto& c : cases) {
    ChannelCapture capture;
    const ReadResult r = Read("a", c.entry);
    EXPECT_FALSE(r.ok) << c.entry;
    EXPECT_EQ(r.buffer, nullptr) << c.entry;
    if (c.errors != nullptr) {
      EXPECT_EQ(capture.ErrorText(), c.errors) << c.entry;
    }
    EXPECT_FALSE(capture.errors().empty()) << c.entry;
  }
  EXPECT_FALSE(Read("none", "x").ok);
  // No place for the buffer: nothing to hand over, and no crash.
  EXPECT_FALSE(ReadOneFileFromZef("a", "data/readme.txt", nullptr));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

#ifndef _WIN32
// Caps the address space of the process, so that a large allocation fails.
class ScopedAddressSpaceLimit {
 public:
  explicit ScopedAddressSpaceLimit(rlim_t bytes) {
    getrlimit(RLIMIT_AS, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_AS, &limit);
  }
  ~ScopedAddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
  ScopedAddressSpaceLimit(const ScopedAddressSpaceLimit&) = delete;
  ScopedAddressSpaceLimit& operator=(const ScopedAddressSpaceLimit&) = delete;

 private:
  rlimit saved_{};
};

rlim_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

TEST(ReadOneFileTest, NoMemoryForTheDeclaredSizeFailsTheRead) {
  // The sanitizer's shadow memory needs more address space than any limit.
  if (kAddressSanitizer) GTEST_SKIP() << "address space limits break the address sanitizer";
  TempDir dir;
  ScopedChdir cd(dir.path());
  // Deflated bytes enough for the size (no deflate stream gives more than
  // 1032 bytes per byte), so the size is one the data could justify.
  RawEntry huge;
  huge.name = "huge";
  huge.data = "tiny";
  huge.method = 8;
  huge.payload = std::string(4u << 20, 'x');
  huge.uncompressedSize = 0xFFFFFFFF;
  WriteFile("a.zef", BuildZip({huge}));
  ChannelCapture capture;
  ReadResult r;
  {
    ScopedAddressSpaceLimit limit(AddressSpaceInUse() + (rlim_t{1} << 30));
    r = Read("a", "huge");
  }
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.buffer, nullptr);
  EXPECT_EQ(capture.ErrorText(), "Error allocating memory\n");
}

#endif

TEST(ReadOneFileTest, Zip64EntriesReadAndUnjustifiedSizesAllocateNothing) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  Zip64Layout layout;
  WriteFile("a.zef", BuildZip64({MakeDeflated("text", "zip64 text")}, layout));
  ReadResult r = Read("a", "text");
  ASSERT_TRUE(r.ok);
  EXPECT_STREQ(static_cast<char*>(r.buffer), "zip64 text");
  std::free(r.buffer);

  // 2^40 bytes declared in both ZIP64 blocks for 12 deflated bytes: the
  // data can give no more than 1032 times that, so nothing is allocated
  // (under the address sanitizer an allocation that size would abort).
  layout.centralUncompressedSize = uint64_t{1} << 40;
  layout.localUncompressedSize = uint64_t{1} << 40;
  WriteFile("huge.zef", BuildZip64({MakeDeflated("text", "zip64 text")}, layout));
  ChannelCapture capture;
  r = Read("huge", "text");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.buffer, nullptr);
  EXPECT_EQ(capture.ErrorText(), "Error\nwith zipfile in unzReadCurrentFile\n");
}

TEST(ReadOneFileTest, ReadFileToMemoryAnswersTwoForAMissingEntry) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("a.zef", SingleEntryZip("x", "1"));
  UnzipDriver driver(true, true);
  ASSERT_EQ(driver.Open("a", true, true), 0);
  void* place = nullptr;
  EXPECT_EQ(driver.ReadFileToMemory("y", &place, true), 2);
  EXPECT_EQ(place, nullptr);
  // Still open: the missing entry does not close the archive.
  EXPECT_EQ(driver.ReadFileToMemory("x", &place, true), 0);
  ASSERT_NE(place, nullptr);
  std::free(place);
  EXPECT_EQ(driver.Close(), -102);
}

}  // namespace
}  // namespace zef
