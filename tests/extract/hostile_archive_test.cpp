// Archives from outside: names that point elsewhere, sizes that lie, data
// that ends early or inflates hugely, and a disk that fills up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <string>
#include <vector>

#include "extract/extract_fixtures.h"
#include "extract/unzip_driver.h"
#include "support/channel_capture.h"
#include "support/file_size_limit.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zefarchiver/reader.h"

namespace zef {
namespace {

using test::BuildZip;
using test::ChannelCapture;
using test::MakeDirs;
using test::MakeStored;
using test::PathExists;
using test::RawEntry;
using test::ReadFile;
using test::ScopedChdir;
using test::TempDir;
using test::TreeOf;
using test::WriteFile;

TEST(HostileArchiveTest, NamesOutsideTheFolderAreRefused) {
  const struct {
    std::string name;
    bool usePaths;
  } cases[] = {
      {"../escape.txt", true},
      {"a/../../escape.txt", true},
      {"a/../b.txt", true},
      {"..\\escape.txt", true},
      {"a\\..\\..\\escape.txt", true},
      {"/tmp/zef-absolute-escape.txt", true},
      {"\\abs.txt", true},
      {"C:escape.txt", true},
      {"c:/escape.txt", true},
      {"../up/", true},
      {" ../blank-escape/f", true},
      {".. /blank-escape/f", true},
      {"..\t/blank-escape/f", true},
      {" /tmp/zef-blank-absolute-escape/f", true},
      {"../escape.txt", false},
      {"a/..", false},
      // "a/." and "." are written as "_" (see the table of zef_entries_test).
  };
  for (const auto& c : cases) {
    TempDir dir;
    MakeDirs(dir / "work/out");
    // A file just outside the folder that must survive.
    WriteFile(dir / "work/escape.txt", "keep");
    WriteFile(dir / "work/out/escape.txt", "keep too");
    WriteFile(dir / "app.zef",
              BuildZip({MakeStored(c.name, "data"), MakeStored("after.txt", "data")}));
    ScopedChdir cd(dir / "work/out");
    UnzipDriver driver(true, c.usePaths);
    ASSERT_EQ(driver.OpenInFolder((dir / "app").c_str(), "", true, c.usePaths), 0);
    ChannelCapture capture;
    EXPECT_EQ(driver.ExtractAll(false), -1000) << c.name;
    EXPECT_EQ(capture.ErrorText(), "Error opening '" + c.name + "'\n") << c.name;
    EXPECT_EQ(driver.ExtractEntry("after.txt", true), 0);
    EXPECT_EQ(ReadFile(dir / "work/escape.txt"), "keep") << c.name;
    EXPECT_EQ(TreeOf(dir / "work"),
              (std::vector<std::pair<std::string, std::string>>{{"escape.txt", "keep"},
                                                                {"out", "/"},
                                                                {"out/after.txt", "data"},
                                                                {"out/escape.txt", "keep too"}}))
        << c.name;
    EXPECT_FALSE(PathExists("/tmp/zef-absolute-escape.txt"));
    EXPECT_FALSE(PathExists("/tmp/zef-blank-absolute-escape"));
    EXPECT_FALSE(PathExists(dir / "blank-escape"));
  }
}

// An Info-ZIP Unicode path block whose CRC matches the stored name, so that
// its own name is the one used.
std::string UnicodePathBlock(const std::string& stored, const std::string& name) {
  // The body is a version byte of 1, the CRC-32 of the stored name in little-endian order, and the
  // new name without a terminator. For "../escape.txt" that makes 1 + 4 + 13 = 18 bytes.
  const std::string body = "\x01" + test::Le32(test::Crc32(stored)) + name;
  // The header ID and the size come first, two bytes each. The size counts the body only, not
  // these four bytes.
  return test::Le16(0x7075) + test::Le16(static_cast<uint32_t>(body.size())) + body;
}

TEST(HostileArchiveTest, NamesFromTheUnicodePathBlockMeetTheSameRules) {
  for (const std::string& name :
       {std::string("../escape.txt"), std::string("/tmp/zef-unicode-escape.txt")}) {
    TempDir dir;
    MakeDirs(dir / "work/out");
    RawEntry entry = MakeStored("safe.txt", "data");
    entry.extra = UnicodePathBlock("safe.txt", name);
    WriteFile(dir / "app.zef", BuildZip({entry}));
    ScopedChdir cd(dir / "work/out");
    UnzipDriver driver(true, true);
    ASSERT_EQ(driver.OpenInFolder((dir / "app").c_str(), "", true, true), 0);
    ChannelCapture capture;
    EXPECT_EQ(driver.ExtractAll(true), -1000) << name;
    EXPECT_EQ(capture.ErrorText(), "Error opening '" + name + "'\n");
    EXPECT_TRUE(TreeOf(dir / "work/out").empty()) << name;
    EXPECT_FALSE(PathExists(dir / "work/escape.txt"));
    EXPECT_FALSE(PathExists("/tmp/zef-unicode-escape.txt"));
  }
}

// Length is no reason to refuse a name: one the file system cannot hold (a
// component over its limit) fails there, with nothing outside the folder
// touched and the next entry still extracted; a deep path of short
// components comes out whole.
TEST(HostileArchiveTest, LongNamesAreTheFileSystemsToRefuse) {
  std::string deep;
  for (int i = 1; i <= 45; ++i)
    deep += "dir_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "/";
  deep += "f.txt";
  RawEntry unicodeLong = MakeStored("safe.txt", "data");
  unicodeLong.extra = UnicodePathBlock("safe.txt", std::string(300, 'u'));
  const struct {
    RawEntry entry;
    std::string name;
    bool written;
  } cases[] = {
      {MakeStored("dir/" + std::string(300, 'n'), "data"), "dir/" + std::string(300, 'n'), false},
      {MakeStored(std::string(256, 'm'), "data"), std::string(256, 'm'), false},
      {unicodeLong, std::string(300, 'u'), false},
#ifndef _WIN32
      {MakeStored(deep, "data"), deep, true},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    TempDir dir;
    MakeDirs(dir / "work/out");
    WriteFile(dir / "work/escape.txt", "keep");
    WriteFile(dir / "app.zef", BuildZip({c.entry, MakeStored("after.txt", "data")}));
    ScopedChdir cd(dir / "work/out");
    UnzipDriver driver(true, true);
    ASSERT_EQ(driver.OpenInFolder((dir / "app").c_str(), "", true, true), 0);
    ChannelCapture capture;
    if (c.written) {
      EXPECT_EQ(driver.ExtractAll(false), 0) << capture.ErrorText();
      EXPECT_EQ(ReadFile(dir / ("work/out/" + c.name)), "data");
    } else {
      EXPECT_EQ(driver.ExtractAll(false), -1000);
      EXPECT_NE(capture.ErrorText().find("Error opening '" + c.name + "'\n"), std::string::npos)
          << capture.ErrorText();
      EXPECT_FALSE(PathExists(dir / ("work/out/" + c.name)));
    }
    EXPECT_EQ(driver.ExtractEntry("after.txt", true), 0);
    EXPECT_EQ(ReadFile(dir / "work/out/after.txt"), "data");
    EXPECT_EQ(ReadFile(dir / "work/escape.txt"), "keep");
  }
}

// Covers a stored entry and a deflated one that hold 5 bytes but declare 10, and a deflate stream
// cut off in the middle. All three must end in the same read error, both through the driver and
// through zefExtractZipFile.
TEST(HostileArchiveTest, DataEndingBeforeItsSizeFailsTheEntry) {
  RawEntry shortStored = MakeStored("short-stored.txt", "hello");
  shortStored.uncompressedSize = 10;
  RawEntry shortDeflate = MakeStored("short-deflate.txt", "hello");
  shortDeflate.deflate = true;
  shortDeflate.uncompressedSize = 10;
  RawEntry truncated = MakeStored("truncated.txt", std::string(100000, 'q'));
  truncated.deflate = true;
  // The payload replaces the compressed data while the declared size still belongs to the full
  // text. A deflate match takes at least 2 bits and yields at most 258 bytes, so 20 bytes can give
  // no more than 80 * 258 = 20640 of the 100000.
  truncated.payload = test::RawDeflate(truncated.data).substr(0, 20);
  for (const RawEntry& entry : {shortStored, shortDeflate, truncated}) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zef", BuildZip({entry}));
    UnzipDriver driver(true, true);
    ASSERT_EQ(driver.OpenInFolder("app", "", true, true), 0);
    ChannelCapture capture;
    EXPECT_NE(driver.ExtractAll(true), 0) << entry.name;
    EXPECT_EQ(capture.ErrorText(), "Error\nwith zipfile in unzReadCurrentFile\n") << entry.name;
    EXPECT_FALSE(zefExtractZipFile("app"));
  }
}

// These entries are listed in the archive but fail when opened. The failure has to come before the
// target file is created, or an empty file would be left behind.
TEST(HostileArchiveTest, EntriesThatCannotBeOpenedCreateNothing) {
  RawEntry unknownMethod = MakeStored("method.txt", "data");
  // Method 12 is neither stored (0) nor deflate (8).
  unknownMethod.method = 12;
  std::string badSignature = BuildZip({MakeStored("signature.txt", "data")});
  // The first match is the local header, since a single-entry archive begins with it. The central
  // directory has its own signature and stays intact, so the entry is still found and fails only
  // when it is opened.
  badSignature.replace(badSignature.find("PK\x03\x04"), 4, "PK\x09\x09");
  // Encrypted data (ZipCrypto, or strong encryption, which sets bit 0 as
  // well) would be written out as ciphertext.
  RawEntry zipCrypto = MakeStored("crypto.txt", std::string(12, '\x5A') + "ciphertext");
  zipCrypto.flags = 1;
  RawEntry strong = MakeStored("strong.txt", "ciphertext");
  strong.flags = 1 | (1 << 6);
  const struct {
    const char* entry;
    std::string zip;
  } cases[] = {
      {"method.txt", BuildZip({unknownMethod})},
      {"signature.txt", badSignature},
      {"crypto.txt", BuildZip({zipCrypto})},
      {"strong.txt", BuildZip({strong})},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zef", c.zip);
    {
      // Each call has a capture of its own, so the text of the first does not run into the check
      // of the second.
      ChannelCapture capture;
      EXPECT_FALSE(zefExtractZipFile("app")) << c.entry;
      EXPECT_EQ(capture.ErrorText(), "Error\nwith zipfile in OpenCurrentFile\nError opening '" +
                                         std::string(c.entry) + "'\n")
          << c.entry;
    }
    {
      ChannelCapture capture;
      void* place = nullptr;
      EXPECT_FALSE(ReadOneFileFromZef("app", c.entry, &place)) << c.entry;
      // After a failed read the caller's pointer is still null, so there is no buffer to free.
      EXPECT_EQ(place, nullptr);
      EXPECT_EQ(capture.ErrorText(), "Error\nwith zipfile in OpenCurrentFile\nError opening '" +
                                         std::string(c.entry) + "'\n")
          << c.entry;
    }
    EXPECT_FALSE(PathExists(c.entry)) << c.entry;
  }
}

TEST(HostileArchiveTest, EntriesThatShareBytesRefuseTheArchiveBeforeAnythingIsWritten) {
  // Three records at one header, the first a folder so that a walk would
  // have made something before it read any data.
  std::vector<RawEntry> entries{MakeStored("made/"), MakeStored("copy.txt", "shared data")};
  for (const char* name : {"copy2.txt", "copy3.txt"}) {
    RawEntry again = entries[1];
    again.name = name;
    again.noLocalHeader = true;
    again.localHeaderOffset = 30 + 5;  // the header of copy.txt
    entries.push_back(again);
  }
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip(entries));
  const std::string refused = "Cannot open ZEF archive file\n 'app'\n or \n 'app.zip'\n";
  {
    ChannelCapture capture;
    EXPECT_FALSE(zefExtractZipFile("app"));
    EXPECT_EQ(capture.ErrorText(), refused);
  }
  {
    ChannelCapture capture;
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.ExtractAllTo("app", "out"), -104);
    EXPECT_EQ(driver.ListArchive("app"), -104);
    std::vector<std::string> names{"copy.txt"};
    EXPECT_EQ(driver.ExtractEntries("app", names), -104);
    EXPECT_EQ(capture.ErrorText(), refused + refused + refused);
  }
  {
    ChannelCapture capture;
    void* place = nullptr;
    EXPECT_FALSE(ReadOneFileFromZef("app", "copy.txt", &place));
    EXPECT_EQ(place, nullptr);
    EXPECT_EQ(capture.ErrorText(), refused);
  }
  EXPECT_EQ(TreeOf("."),
            (std::vector<std::pair<std::string, std::string>>{{"app.zef", ReadFile("app.zef")}}));
}

TEST(HostileArchiveTest, SizesThatLieFailEveryRead) {
  // One byte declared, with its CRC; the data goes on (16 MiB inflated, or
  // stored bytes left over). Extraction and the single-entry read fail.
  RawEntry stored = MakeStored("stored.txt", "stored bytes");
  stored.uncompressedSize = 1;
  stored.crc32 = test::Crc32("s");
  for (const RawEntry& entry : {test::MakeOneByteBomb("bomb.bin", 16 << 20), stored}) {
    SCOPED_TRACE(entry.name);
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zef", BuildZip({entry}));
    const std::string damaged = "Error\nwith zipfile in CloseCurrentFile\n";
    {
      ChannelCapture capture;
      EXPECT_FALSE(zefExtractZipFile("app"));
      EXPECT_EQ(capture.ErrorText(), damaged);
      // Nothing of it stays, as for any damaged entry.
      EXPECT_FALSE(test::PathExists(entry.name));
    }
    {
      ChannelCapture capture;
      void* place = nullptr;
      EXPECT_FALSE(ReadOneFileFromZef("app", entry.name.c_str(), &place));
      EXPECT_EQ(place, nullptr);
      EXPECT_EQ(capture.ErrorText(), damaged);
    }
    {
      ChannelCapture capture;
      UnzipDriver driver(true, true);
      EXPECT_EQ(driver.ExtractAllTo("app", "out"), -3);
      EXPECT_EQ(capture.ErrorText(), damaged);
    }
  }
}

TEST(HostileArchiveTest, HugeDeclaredSizeIsStreamed) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  RawEntry liar = MakeStored("liar.bin", "tiny");
  liar.uncompressedSize = 0xFFFFFFFF;
  WriteFile("app.zef", BuildZip({liar}));
  ChannelCapture capture;
  EXPECT_FALSE(zefExtractZipFile("app"));
  EXPECT_EQ(capture.ErrorText(), "Error\nwith zipfile in unzReadCurrentFile\n");
  // The data that was there is not left under the name.
  EXPECT_FALSE(test::PathExists("liar.bin"));
}

#ifdef _WIN32
long MaxResidentKilobytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}
#else
long MaxResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
#endif

TEST(HostileArchiveTest, DeflateBombWithAnHonestSizeIsStreamedThroughFixedBuffers) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  const size_t size = 64u << 20;
  RawEntry bomb = MakeStored("bomb.bin", "data");
  // The entry's text is still "data", so the payload, CRC and size are all set by hand below to
  // describe the 64 MiB of zeros (67108864 bytes). With all three correct, extraction has to
  // succeed.
  bomb.deflate = true;
  {
    const std::string zeros(size, '\0');
    bomb.payload = test::RawDeflate(zeros);
    bomb.crc32 = test::Crc32(zeros);
    bomb.uncompressedSize = static_cast<uint32_t>(size);
  }
  WriteFile("app.zef", BuildZip({bomb}));
  bomb.payload.reset();
  const long before = MaxResidentKilobytes();
  EXPECT_TRUE(zefExtractZipFile("app"));
  // The data is written piece by piece, never held whole.
  EXPECT_LT(MaxResidentKilobytes() - before, 16 * 1024);
  // stat gives the size without loading the 64 MiB file into memory.
  struct stat info;
  ASSERT_EQ(stat("bomb.bin", &info), 0);
  EXPECT_EQ(static_cast<size_t>(info.st_size), size);
}

#ifndef _WIN32
using test::ScopedFileSizeLimit;

// A limit of 10 bytes on file size stands in for a full disk. Both entries exceed it, but the
// failure shows up at different moments, and the result and message must be the same for both.
TEST(HostileArchiveTest, AFullDiskIsAWriteFailure) {
  for (const size_t size : {size_t{100}, size_t{50000}}) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zef", BuildZip({MakeStored("big.txt", std::string(size, 'b'))}));
    ChannelCapture capture;
    UnzipDriver driver(true, true);
    ASSERT_EQ(driver.OpenInFolder("app", "", true, true), 0);
    int32_t result;
    {
      ScopedFileSizeLimit limit(10);
      result = driver.ExtractAll(true);
    }
    // The small file fails only when its buffered data is flushed at close.
    EXPECT_EQ(result, -1) << size;
    EXPECT_EQ(capture.ErrorText(), "Error in writing extracted file\n") << size;
  }
}
#endif

}  // namespace
}  // namespace zef
