// The file an entry becomes: its time, its name in a double-byte code page,
// and replacing what is already there without root's privileges.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "extract/unzip_driver.h"
#include "paths/code_page_scope.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zefarchiver/reader.h"

namespace zef {
namespace {

using test::BuildZip;
using test::ChannelCapture;
using test::MakeDirs;
using test::MakeStored;
using test::ModeOf;
using test::MtimeOf;
using test::PathExists;
using test::RawEntry;
using test::ReadFile;
using test::RunAsNobody;
using test::RunCommand;
using test::ScopedChdir;
using test::TempDir;
using test::TimeFields;
using test::WriteFile;

uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hour) << 11) |
         (static_cast<uint32_t>(minute) << 5) | static_cast<uint32_t>(second / 2);
}

int64_t UtcOf(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields = TimeFields(year, month, day, hour, minute, second);
#ifdef _WIN32
  return static_cast<int64_t>(_mkgmtime64(&fields));
#else
  return static_cast<int64_t>(timegm(&fields));
#endif
}

#ifndef _WIN32
int64_t OffsetNow() {
  const time_t now = time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}
#endif

TEST(EntryFileTest, TimesUseTheOffsetInForceNow) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: the local time zone comes from the system, not from TZ";
#else
  // Central European time: one hour east in winter, two in summer.
  test::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  TempDir dir;
  ScopedChdir cd(dir.path());
  RawEntry winter = MakeStored("winter.txt", "w");
  winter.dosDateTime = DosDateTime(2010, 1, 15, 12, 0, 0);
  RawEntry summer = MakeStored("summer.txt", "s");
  summer.dosDateTime = DosDateTime(2010, 7, 15, 12, 0, 58);
  WriteFile("app.zef", BuildZip({winter, summer}));
  ASSERT_TRUE(zefExtractZipFile("app"));
  // Both dates take today's offset, not the offset of their own season.
  EXPECT_EQ(MtimeOf("winter.txt"), UtcOf(2010, 1, 15, 12, 0, 0) - OffsetNow());
  EXPECT_EQ(MtimeOf("summer.txt"), UtcOf(2010, 7, 15, 12, 0, 58) - OffsetNow());
#endif
}

TEST(EntryFileTest, ADateThatDoesNotExistLeavesTheTimeAlone) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  const uint32_t impossible[] = {0,
                                 DosDateTime(2010, 13, 1, 0, 0, 0),
                                 DosDateTime(2010, 1, 1, 25, 0, 0),
                                 DosDateTime(2010, 1, 1, 24, 0, 0),
                                 DosDateTime(2010, 1, 1, 12, 60, 0),
                                 DosDateTime(2010, 1, 1, 12, 0, 60),
                                 DosDateTime(2010, 2, 29, 12, 0, 0),
                                 DosDateTime(2000, 2, 30, 12, 0, 0),
                                 DosDateTime(2100, 2, 29, 12, 0, 0),
                                 DosDateTime(2010, 4, 31, 12, 0, 0)};
  for (const uint32_t dosDateTime : impossible) {
    RawEntry e = MakeStored("t.txt", "t");
    e.dosDateTime = dosDateTime;
    WriteFile("app.zef", BuildZip({e}));
    const int64_t before = static_cast<int64_t>(time(nullptr));
    ASSERT_TRUE(zefExtractZipFile("app")) << dosDateTime;
    EXPECT_GE(MtimeOf("t.txt"), before - 1) << dosDateTime;
    EXPECT_EQ(ReadFile("t.txt"), "t");
  }
}

TEST(EntryFileTest, LastDaysOfTheMonthsAreKept) {
  ZEF_SKIP_ON_WINDOWS("the local time zone comes from the system, not from TZ");
  test::ScopedTimeZone zone("UTC0");
  TempDir dir;
  ScopedChdir cd(dir.path());
  const struct {
    int year, month, day;
  } days[] = {{2012, 2, 29}, {2000, 2, 29}, {2010, 2, 28}, {2010, 4, 30}, {2010, 12, 31}};
  for (const auto& d : days) {
    RawEntry e = MakeStored("t.txt", "t");
    e.dosDateTime = DosDateTime(d.year, d.month, d.day, 23, 59, 58);
    WriteFile("app.zef", BuildZip({e}));
    ASSERT_TRUE(zefExtractZipFile("app"));
    EXPECT_EQ(MtimeOf("t.txt"), UtcOf(d.year, d.month, d.day, 23, 59, 58))
        << d.year << "-" << d.month << "-" << d.day;
  }
}

TEST(EntryFileTest, TrailByteOfADoubleByteCharacterIsNoSeparator) {
  // 0x95 0x5C is one character of code page 932; in a single-byte code page
  // (-1: the process's own) the 0x5C is a separator.
  const struct {
    int codePage;
    bool usePaths;
    const char* folder;
    const char* written;
  } cases[] = {
      {932, false, "", "\x95\x5C.txt"},
      {-1, false, "", ".txt"},
      {932, true, "out/", "out/d/\x95\x5C.txt"},
      {-1, true, "out/", "out/d/\x95/.txt"},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    // Windows reads the bytes of a name in its ANSI code page whatever the
    // library's code page is: only the cases of that code page can hold.
    if ((c.codePage == 932) != (GetACP() == 932)) continue;
#endif
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zef", BuildZip({MakeStored("d/\x95\x5C.txt", "dbcs")}));
    {
      test::CodePageScope codePage(c.codePage);
      UnzipDriver driver(true, c.usePaths);
      ASSERT_EQ(driver.OpenInFolder("app", c.folder, true, c.usePaths), 0);
      EXPECT_EQ(driver.ExtractAll(true), 0) << c.written;
    }
    EXPECT_EQ(ReadFile(c.written), "dbcs") << c.written;
  }
}

#ifndef _WIN32
constexpr uid_t kNobody = 65534;

std::string Check(bool ok, const std::string& what) { return ok ? "" : what + "\n"; }

// Extracting archive.zef fails with exactly these messages.
std::string CheckRefusedExtraction(const std::string& archive, const std::string& messages) {
  ChannelCapture capture;
  std::string failures = Check(!zefExtractZipFile(archive.c_str()), archive + " extraction");
  failures += Check(capture.ErrorText() == messages, archive + " messages: " + capture.ErrorText());
  return failures;
}

TEST(EntryFileTest, ReadOnlyTargetsWithoutRootPrivileges) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to the user nobody";
  TempDir dir;
  ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
  WriteFile(dir / "first.zef", BuildZip({MakeStored("ro.txt", "fresh", 0100444)}));
  WriteFile(dir / "second.zef", BuildZip({MakeStored("ro.txt", "second", 0100644)}));
  WriteFile(dir / "locked.zef", BuildZip({MakeStored("locked/f.txt", "new")}));
  WriteFile(dir / "foreign.zef", BuildZip({MakeStored("foreign/f.txt", "new")}));
  // A folder of root's with a read-only file of root's in it.
  MakeDirs(dir / "foreign");
  WriteFile(dir / "foreign/f.txt", "root's");
  ASSERT_EQ(chmod((dir / "foreign/f.txt").c_str(), 0444), 0);
  // A file of root's that anyone may write, in the user's folder: replaced
  // by a file of the user's own.
  WriteFile(dir / "shared.zef", BuildZip({MakeStored("shared.txt", "new")}));
  WriteFile(dir / "shared.txt", "root's");
  ASSERT_EQ(chmod((dir / "shared.txt").c_str(), 0666), 0);

  const std::string result = RunAsNobody(dir.path(), [] {
    std::string failures;
    // A read-only file of one's own is replaced: it is deleted and made anew.
    failures += Check(zefExtractZipFile("first"), "first extraction");
    failures += Check(ModeOf("ro.txt") == 0444, "mode after the first extraction");
    {
      ChannelCapture capture;
      failures += Check(zefExtractZipFile("second"), "second extraction");
      failures += Check(capture.ErrorText().empty(), "messages: " + capture.ErrorText());
    }
    failures += Check(ReadFile("ro.txt") == "second", "replaced contents");
    failures += Check(ModeOf("ro.txt") == 0644, "replaced mode");

    // A read-only file in a read-only folder cannot be deleted.
    MakeDirs("locked");
    WriteFile("locked/f.txt", "keep");
    chmod("locked/f.txt", 0444);
    chmod("locked", 0555);
    failures += CheckRefusedExtraction("locked",
                                       "Failed to remove \n 'locked/f.txt'. \n Verify file "
                                       "ownership and access permissions.\nError opening "
                                       "'locked/f.txt'\n");
    failures += Check(ReadFile("locked/f.txt") == "keep", "locked contents");

    failures += Check(ModeOf("locked/f.txt") == 0444, "locked mode");

    // Someone else's folder takes no new file of the user's.
    failures += CheckRefusedExtraction("foreign",
                                       "Failed to remove \n 'foreign/f.txt'. \n Verify file "
                                       "ownership and access permissions.\nError opening "
                                       "'foreign/f.txt'\n");
    failures += Check(ReadFile("foreign/f.txt") == "root's", "foreign contents");

    {
      ChannelCapture capture;
      failures += Check(zefExtractZipFile("shared"), "shared extraction");
      failures += Check(capture.ErrorText().empty(), "shared messages: " + capture.ErrorText());
    }
    failures += Check(ReadFile("shared.txt") == "new", "shared contents");
    failures += Check(ModeOf("shared.txt") == 0644, "shared mode");
    return failures;
  });
  if (result == "skip") GTEST_SKIP() << "the user nobody cannot reach " << dir.path();
  EXPECT_EQ(result, "");
  EXPECT_TRUE(PathExists(dir / "ro.txt"));
}
// A link below the extraction folder, in a folder the user may not write,
// to a read-only file of the user's outside it: neither a file nor a link
// entry of its name changes what it leads to (clearing a read-only mark by
// path would have followed it).
TEST(EntryFileTest, ALinkThatCannotBeReplacedPassesNoChangeOn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to the user nobody";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  MakeDirs(dir / "work/ex/ro");
  WriteFile(dir / "work/victim", "the user's own");
  ASSERT_EQ(symlink("../../victim", (dir / "work/ex/ro/l").c_str()), 0);
  WriteFile(dir / "work/file.zef", BuildZip({MakeStored("ro/l", "new data")}));
  WriteFile(dir / "work/link.zef", BuildZip({MakeStored("ro/l", "x", 0120777)}));
  ASSERT_EQ(RunCommand("chown -R -h 65534:65534 " + test::ShellQuote(dir / "work")).exitCode, 0);
  ASSERT_EQ(chmod((dir / "work/victim").c_str(), 0444), 0);
  ASSERT_EQ(chmod((dir / "work/ex/ro").c_str(), 0555), 0);

  const std::string result = RunAsNobody(dir / "work", [] {
    std::string failures;
    for (const char* archive : {"file.zef", "link.zef"}) {
      std::unique_ptr<ZEFArchReader> reader(getZipReader());
      ChannelCapture capture;
      failures += Check(reader->ExtractAllTo(archive, "ex") != 0, std::string(archive) + " result");
      failures += Check(ModeOf("victim") == 0444, std::string(archive) + " victim's mode");
      failures += Check(ReadFile("victim") == "the user's own", std::string(archive) + " victim");
      struct stat info {};
      failures += Check(lstat("ex/ro/l", &info) == 0 && S_ISLNK(info.st_mode),
                        std::string(archive) + " link");
    }
    return failures;
  });
  if (result == "skip") GTEST_SKIP() << "the user nobody cannot reach " << dir.path();
  EXPECT_EQ(result, "");
}
#else
// The read-only attribute binds every user: a read-only file of the
// extraction's is replaced, its mark cleared first; one that cannot be
// deleted (held open without sharing) stays as it was.
TEST(EntryFileTest, ReadOnlyTargetsAreReplacedOnWindows) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("first.zef", BuildZip({MakeStored("ro.txt", "fresh", 0100444)}));
  WriteFile("second.zef", BuildZip({MakeStored("ro.txt", "second", 0100644)}));
  ASSERT_TRUE(zefExtractZipFile("first"));
  EXPECT_EQ(ModeOf("ro.txt"), 0444u);
  {
    ChannelCapture capture;
    EXPECT_TRUE(zefExtractZipFile("second"));
    EXPECT_EQ(capture.ErrorText(), "");
  }
  EXPECT_EQ(ReadFile("ro.txt"), "second");
  EXPECT_EQ(ModeOf("ro.txt"), 0666u);

  WriteFile("held.zef", BuildZip({MakeStored("held.txt", "new")}));
  WriteFile("held.txt", "kept");
  const HANDLE held = CreateFileA("held.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  {
    ChannelCapture capture;
    EXPECT_FALSE(zefExtractZipFile("held"));
    EXPECT_NE(capture.ErrorText().find("Error opening 'held.txt'"), std::string::npos)
        << capture.ErrorText();
  }
  CloseHandle(held);
  EXPECT_EQ(ReadFile("held.txt"), "kept");
}
#endif

}  // namespace
}  // namespace zef
