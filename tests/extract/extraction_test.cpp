// Extraction of real archives and of the driver's folder rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "extract/extract_fixtures.h"
#include "extract/unzip_driver.h"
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
using test::RunCommand;
using test::ScopedChdir;
using test::ShellQuote;
using test::TempDir;
using test::TreeOf;
using test::WriteFile;

// A source tree with folders, an empty file, nested paths and modes.
void MakeSourceTree(const std::string& root) {
  // The tree holds a folder with nothing in it and a file without data, two cases an extractor can
  // lose without any error.
  MakeDirs(root + "/docs/deep/er");
  MakeDirs(root + "/empty-folder");
  WriteFile(root + "/top.txt", "top level\n");
  WriteFile(root + "/docs/readme.md", "# readme\n");
  WriteFile(root + "/docs/deep/er/blob.bin", std::string(50000, '\x7f') + "tail");
  WriteFile(root + "/docs/empty.txt", "");
  WriteFile(root + "/run.sh", "#!/bin/sh\n");
  WriteFile(root + "/locked.txt", "read only\n");
  chmod((root + "/run.sh").c_str(), 0755);
  // The modes come last because a file already at 0444 could not be opened again for writing by an
  // ordinary user.
  chmod((root + "/locked.txt").c_str(), 0444);
}

TEST(ExtractionTest, InfoZipArchiveGivesTheSameTree) {
  // POSIX time zone strings count westward, so the UTC-3 used below means three hours east of UTC.
  ZEF_SKIP_ON_WINDOWS("the peers (zip, unzip, python3) run on the Linux side");
  if (!test::HaveProgram("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
  test::ScopedTimeZone zone("UTC-3");
  TempDir dir;
  MakeSourceTree(dir / "src");
  // An even second survives the two-second resolution of DOS times.
  ASSERT_EQ(
      RunCommand("touch -d '2011-06-07 08:09:10' " + ShellQuote(dir / "src/top.txt")).exitCode, 0);
  // Running zip inside src stores names relative to it, and ../app.zef puts the archive beside the
  // tree, so it neither packs itself nor shows up in TreeOf of src.
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir / "src") + " && zip -q -r ../app.zef .").exitCode, 0);
  MakeDirs(dir / "out");
  // The one-call extraction is given no target folder and writes to the current one, so the test
  // moves into out first.
  ScopedChdir cd(dir / "out");
  ChannelCapture capture;
  EXPECT_TRUE(zefExtractZipFile((dir / "app").c_str()));
  EXPECT_EQ(capture.ErrorText(), "");
  // TreeOf compares names and contents only; modes and times need the separate checks below.
  EXPECT_EQ(TreeOf(dir / "out"), TreeOf(dir / "src"));
  EXPECT_EQ(ModeOf("run.sh"), 0755u);
  EXPECT_EQ(ModeOf("locked.txt"), 0444u);
  EXPECT_EQ(ModeOf("top.txt"), 0644u);
  EXPECT_EQ(MtimeOf("top.txt"), MtimeOf(dir / "src/top.txt"));
}

// The permission bits a file shows after extraction: Windows keeps only
// the read-only state (owner write clear), which ModeOf shows as 0444,
// 0666 otherwise.
uint32_t AsKept(uint32_t mode) {
#ifdef _WIN32
  // 0200 is the owner write bit: 0755 has it and becomes 0666, while 0400 lacks it and becomes
  // 0444.
  return (mode & 0200) != 0 ? 0666u : 0444u;
#else
  return mode;
#endif
}

#ifdef _WIN32
// The fields are taken by value because the conversion normalises the structure it is given; the
// caller's copy stays as it was.
int64_t UtcOfFields(std::tm fields) { return static_cast<int64_t>(_mkgmtime64(&fields)); }

// This platform's tm has no offset field, so the local fields are read back as if they were UTC
// and the difference is the offset. At three hours east, second 0 reads 03:00, which gives 10800.
int64_t LocalOffsetAt(int64_t utcSeconds) {
  const __time64_t when = utcSeconds;
  std::tm local{};
  _localtime64_s(&local, &when);
  return UtcOfFields(local) - utcSeconds;
}
#else
int64_t UtcOfFields(std::tm fields) { return static_cast<int64_t>(timegm(&fields)); }

// The answer is in seconds east of UTC and includes summer time on that date: under the CET zone
// used below, 3600 in January and 7200 in July.
int64_t LocalOffsetAt(int64_t utcSeconds) {
  const time_t when = static_cast<time_t>(utcSeconds);
  std::tm local{};
  localtime_r(&when, &local);
  return local.tm_gmtoff;
}
#endif

TEST(ExtractionTest, InfoZipTimesComeBackExactOrUnderTheOffsetInForceNow) {
  ZEF_SKIP_ON_WINDOWS("the peers (zip, unzip, python3) run on the Linux side");
  if (!test::HaveProgram("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
  // zip stores each time as local time under the offset of its own date,
  // and unless told otherwise (-X) the UTC time beside it. The UTC time
  // comes back as it was; the DOS time alone is read back under today's
  // offset, so the file of the other season moves by the summer-time hour.
  test::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  TempDir dir;
  MakeDirs(dir / "src");
  // With one date in each season, one of the two files differs from today's offset whenever the
  // test runs. The seconds are even because DOS times hold only even ones.
  const char* const dates[] = {"2011-01-07 08:09:10", "2011-07-07 08:09:10"};
  for (const char* date : dates) {
    // The first seven characters of the date name the file, as in 2011-01.txt; the later loop
    // rebuilds the same name to find it.
    const std::string file = dir / ("src/" + std::string(date, 7) + ".txt");
    WriteFile(file, date);
    ASSERT_EQ(RunCommand("touch -d '" + std::string(date) + "' " + ShellQuote(file)).exitCode, 0);
  }
  const int64_t offsetNow = LocalOffsetAt(static_cast<int64_t>(time(nullptr)));
  // Each pass has its own archive and output folder, so the times checked in the second cannot be
  // left over from the first.
  for (const bool utc : {true, false}) {
    SCOPED_TRACE(utc ? "with UTC times" : "DOS times only");
    const std::string options = utc ? "-q -r" : "-q -r -X";
    const std::string archive = utc ? "utc.zef" : "dos.zef";
    ASSERT_EQ(
        RunCommand("cd " + ShellQuote(dir / "src") + " && zip " + options + " ../" + archive + " .")
            .exitCode,
        0);
    UnzipDriver driver(true, true);
    ASSERT_EQ(driver.ExtractAllTo((dir / archive).c_str(), (dir / ("out-" + archive)).c_str()), 0);
    for (const char* date : dates) {
      const std::string name = std::string(date, 7) + ".txt";
      // The DOS time is source plus the offset at its own date, and reading it back subtracts
      // today's. For the July file in a winter run that is source + 7200 - 3600, one hour late;
      // for the January file in a summer run it is one hour early.
      const int64_t source = MtimeOf(dir / ("src/" + name));
      EXPECT_EQ(MtimeOf(dir / ("out-" + archive + "/" + name)),
                utc ? source : source + LocalOffsetAt(source) - offsetNow)
          << date;
    }
  }
}

TEST(ExtractionTest, PythonArchiveGivesTheSameTreeWithModesAndTimes) {
  ZEF_SKIP_ON_WINDOWS("the peers (zip, unzip, python3) run on the Linux side");
  test::ScopedTimeZone zone("UTC-3");
  TempDir dir;
  MakeSourceTree(dir / "src");
  // The script takes the source tree and the target archive as arguments. It adds two entries with
  // no source file: one with a bare ZipInfo, and one whose setuid mode is placed in the high half
  // of the external attributes, where Unix modes are kept.
  const std::string program =
      "root, target = sys.argv[1], sys.argv[2]\n"
      "with zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for base, dirs, files in sorted(os.walk(root)):\n"
      "        for d in sorted(dirs):\n"
      "            z.write(os.path.join(base, d), os.path.relpath(os.path.join(base, d), root))\n"
      "        for f in sorted(files):\n"
      "            z.write(os.path.join(base, f), os.path.relpath(os.path.join(base, f), root))\n"
      "    info = zipfile.ZipInfo('noon.txt', (2010, 3, 5, 12, 0, 0))\n"
      "    z.writestr(info, 'no mode bits')\n"
      "    info = zipfile.ZipInfo('setuid.txt', (2010, 3, 5, 12, 0, 0))\n"
      "    info.external_attr = 0o104770 << 16\n"
      "    z.writestr(info, 'bits')\n";
  TempDir scriptDir;
  const auto made = RunPython(scriptDir, "import os, sys, zipfile\n" + program,
                              ShellQuote(dir / "src") + " " + ShellQuote(dir / "py.zip"));
  // The script's output is shown on failure, since a Python traceback says more than the exit
  // code.
  ASSERT_EQ(made.exitCode, 0) << made.output;

  UnzipDriver driver(true, true);
  ChannelCapture capture;
  EXPECT_EQ(driver.ExtractAllTo((dir / "py.zip").c_str(), (dir / "out").c_str()), 0);
  EXPECT_EQ(capture.ErrorText(), "");
  // The two extra entries are missing from the source tree and are added by hand. The list is then
  // sorted again, because TreeOf returns sorted pairs and vectors compare element by element.
  auto expected = TreeOf(dir / "src");
  expected.emplace_back("noon.txt", "no mode bits");
  expected.emplace_back("setuid.txt", "bits");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(TreeOf(dir / "out"), expected);
  EXPECT_EQ(ModeOf(dir / "out/run.sh"), 0755u);
  // zipfile gives an entry without mode bits 0600.
  EXPECT_EQ(ModeOf(dir / "out/noon.txt"), 0600u);
  // Permission bits only; setuid is never applied.
  EXPECT_EQ(ModeOf(dir / "out/setuid.txt"), 0770u | 0400u);
  // 12:00 local time at three hours east of UTC.
  std::tm noon{};
  // Years count from 1900 and months from 0, so 110 and 2 mean March 2010; noon local less three
  // hours is 09:00 UTC.
  noon.tm_year = 110;
  noon.tm_mon = 2;
  noon.tm_mday = 5;
  noon.tm_hour = 9;
  EXPECT_EQ(MtimeOf(dir / "out/noon.txt"), UtcOfFields(noon));
}

TEST(ExtractionTest, SelfExtractorStubAndUnzipAgree) {
  ZEF_SKIP_ON_WINDOWS("the peers (zip, unzip, python3) run on the Linux side");
  TempDir dir;
  // The last argument puts 4102 bytes, 4096 of filler and 6 of text, in front of the archive, so
  // the reader must find the entries behind them. The next test covers offsets that already count
  // the stub.
  const std::string zip = BuildZip({MakeStored("a/"), MakeStored("a/b.txt", "bee"),
                                    MakeStored("c.txt", std::string(20000, 'c'))},
                                   std::string(4096, '\x90') + "#!stub");
  WriteFile(dir / "sfx.zef", zip);
  UnzipDriver driver(true, true);
  EXPECT_EQ(driver.ExtractAllTo((dir / "sfx").c_str(), (dir / "ours").c_str()), 0);
  EXPECT_EQ(ReadFile(dir / "ours/a/b.txt"), "bee");
  EXPECT_EQ(ReadFile(dir / "ours/c.txt"), std::string(20000, 'c'));
  // A plain return instead of a skip: the checks above have already run, and only the comparison
  // with unzip is left out.
  if (!test::HaveProgram("unzip")) return;
  MakeDirs(dir / "peer");
  // unzip warns about the leading bytes (exit status 1) and extracts all.
  const auto peer = RunCommand("cd " + ShellQuote(dir / "peer") + " && unzip -qq ../sfx.zef");
  EXPECT_LE(peer.exitCode, 1) << peer.output;
  EXPECT_EQ(TreeOf(dir / "ours"), TreeOf(dir / "peer"));
}

TEST(ExtractionTest, InfoZipSelfExtractorWithAdjustedOffsets) {
  ZEF_SKIP_ON_WINDOWS("the peers (zip, unzip, python3) run on the Linux side");
  if (!test::HaveProgram("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
  TempDir dir;
  MakeSourceTree(dir / "src");
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir / "src") + " && zip -q -r ../plain.zip .").exitCode,
            0);
  // Joining the stub and the archive by hand leaves every stored offset 3007 bytes too low until
  // zip -A corrects them.
  WriteFile(dir / "sfx.zef", std::string(3000, '\x7f') + "#!stub\n" + ReadFile(dir / "plain.zip"));
  // zip -A moves every offset behind the stub, as self-extractors carry them.
  ASSERT_EQ(RunCommand("zip -q -A " + ShellQuote(dir / "sfx.zef")).exitCode, 0);
  UnzipDriver driver(true, true);
  ChannelCapture capture;
  EXPECT_EQ(driver.ExtractAllTo((dir / "sfx.zef").c_str(), (dir / "out").c_str()), 0);
  EXPECT_EQ(capture.ErrorText(), "");
  EXPECT_EQ(TreeOf(dir / "out"), TreeOf(dir / "src"));
}

TEST(ExtractionTest, OneCallExtractionReplacesFilesAndReportsMissingArchives) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("a/"), MakeStored("a/b.txt", "new")}));
  MakeDirs("a");
  // The old contents are longer than the new ones, so a write that did not shorten the file would
  // leave a tail behind "new".
  WriteFile("a/b.txt", "old contents");
  EXPECT_TRUE(zefExtractZipFile("app"));
  EXPECT_EQ(ReadFile("a/b.txt"), "new");

  ChannelCapture capture;
  // The message repeats the name as the caller gave it, without the extension that the lookup
  // adds.
  EXPECT_FALSE(zefExtractZipFile("nothing"));
  EXPECT_EQ(capture.ErrorText(), "The ZEF archive 'nothing' does not exist!\n");
}

TEST(ExtractionTest, FolderRules) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("docs/"), MakeStored("a/b/c.txt", "abc"),
                                 MakeStored("x.txt", "x")}));
  {
    // The default folder of the archive name.
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.ExtractArchive("app.zef"), 0);
    EXPECT_EQ(ReadFile("app_kzo/a/b/c.txt"), "abc");
    EXPECT_EQ(ReadFile("app_kzo/x.txt"), "x");
    EXPECT_TRUE(PathExists("app_kzo/docs"));
  }
  const struct {
    const char* folder;
    const char* where;  // where the folder is on disk
  } folders[] = {
      {"out1", "out1/"},
      {"out2/", "out2/"},
      // A folder in the library's own form, '\' included, gets "/" added.
      {"out3\\sub", "out3/sub/"},
      {"out4\\", "out4/"},
  };
  for (const auto& f : folders) {
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.ExtractAllTo("app", f.folder), 0) << f.folder;
    EXPECT_EQ(ReadFile(std::string(f.where) + "a/b/c.txt"), "abc") << f.folder;
  }
  {
    // The folder is a plain prefix.
    UnzipDriver driver(true, true);
    ASSERT_EQ(driver.OpenInFolder("app", "pre", true, true), 0);
    EXPECT_EQ(driver.ExtractEntry("x.txt", true), 0);
    EXPECT_EQ(ReadFile("prex.txt"), "x");
  }
  {
    // But no folder is made or entered beside the one the prefix names:
    // "ex" and "tra/x" would give the folder extra.
    WriteFile("beside.zef",
              BuildZip({MakeStored("tra/x", "x"), MakeStored("docs/"), MakeStored("a.txt", "a")}));
    MakeDirs("x/ex");
    MakeDirs("x/extra");
    const struct {
      const char* entry;
      int32_t result;
      const char* written;  // or nullptr
    } entries[] = {{"tra/x", 1, nullptr}, {"docs/", 1, nullptr}, {"a.txt", 0, "x/exa.txt"}};
    for (const auto& e : entries) {
      SCOPED_TRACE(e.entry);
      ChannelCapture capture;
      UnzipDriver driver(true, true);
      ASSERT_EQ(driver.OpenInFolder("beside", "x/ex", true, true), 0);
      EXPECT_EQ(driver.ExtractEntry(e.entry, true), e.result);
      EXPECT_EQ(capture.ErrorText(),
                e.result == 0 ? "" : "Error opening '" + std::string(e.entry) + "'\n");
      if (e.written != nullptr) {
        EXPECT_EQ(ReadFile(e.written), "a");
      }
    }
    EXPECT_EQ(test::NamesIn("x"), (std::vector<std::string>{"ex", "exa.txt", "extra"}));
    EXPECT_EQ(test::NamesIn("x/extra"), std::vector<std::string>{});
    // With a separator at its end the prefix is the folder itself.
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.OpenInFolder("beside", "x/ex/", true, true), 0);
    EXPECT_EQ(driver.ExtractAll(true), 0);
    EXPECT_EQ(ReadFile("x/ex/tra/x"), "x");
    EXPECT_TRUE(PathExists("x/ex/docs"));
  }
  {
    // Without paths: only the last component, no folders.
    MakeDirs("flat");
    ScopedChdir inner("flat");
    UnzipDriver driver(true, false);
    ASSERT_EQ(driver.OpenInFolder("../app", "", true, false), 0);
    EXPECT_EQ(driver.ExtractAll(true), 0);
    EXPECT_EQ(TreeOf("."),
              (std::vector<std::pair<std::string, std::string>>{{"c.txt", "abc"}, {"x.txt", "x"}}));
  }
  {
    // Without paths the folder goes too: the target is the last component
    // of folder and name together, in the current folder.
    MakeDirs("flat2");
    ScopedChdir inner("flat2");
    UnzipDriver driver(true, false);
    EXPECT_EQ(driver.ExtractAllTo("../app", "out"), 0);
    EXPECT_EQ(TreeOf("."),
              (std::vector<std::pair<std::string, std::string>>{{"c.txt", "abc"}, {"x.txt", "x"}}));
  }
  {
    // An empty folder leaves the entries in the current folder.
    MakeDirs("here");
    ScopedChdir inner("here");
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.ExtractAllTo("../app", ""), 0);
    EXPECT_EQ(ReadFile("a/b/c.txt"), "abc");
  }
}

TEST(ExtractionTest, ExtractEntryAndExtractEntries) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("one.txt", "1"), MakeStored("two.txt", "2")}));
  UnzipDriver driver(true, true);
  ASSERT_EQ(driver.OpenInFolder("app", "", true, true), 0);
  {
    ChannelCapture capture;
    // 2 means that the entry was not found.
    EXPECT_EQ(driver.ExtractEntry("three.txt", true), 2);
    EXPECT_EQ(capture.ErrorText(), "File 'three.txt' not found in the zipfile\n");
  }
  // Still open after the miss, even with close when done.
  EXPECT_EQ(driver.ExtractEntry("TWO.TXT", false), 0);
  // The lookup ignored case, and the file carries the name stored in the archive, not the one
  // asked for.
  EXPECT_EQ(ReadFile("two.txt"), "2");
  EXPECT_EQ(driver.ExtractEntry("one.txt", true), 0);
  // The true in the call above closed the archive after the successful extraction, so there is
  // nothing left to close and the answer is -102.
  EXPECT_EQ(driver.Close(), -102);

  // The names run against the archive order, so a lookup that only moved forward from the last
  // entry would miss one.txt.
  std::vector<std::string> names{"two.txt", "one.txt"};
  EXPECT_EQ(driver.ExtractEntries("app", names), 0);
  EXPECT_EQ(ReadFile("app_kzo/one.txt"), "1");
  std::vector<std::string> withMissing{"one.txt", "missing", "two.txt"};
  // One missing name makes the whole call answer 2. The next line shows that the archive is closed
  // on this path too.
  EXPECT_EQ(driver.ExtractEntries("app", withMissing), 2);
  EXPECT_EQ(driver.Close(), -102);
}

TEST(ExtractionTest, WalksStartAtTheCurrentEntry) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("one.txt", "1"), MakeStored("two.txt", "2")}));
  UnzipDriver driver(true, true);
  ASSERT_EQ(driver.OpenInFolder("app", "out/", true, true), 0);
  // Listing moves the current entry to the last one and leaves it there; nothing rewinds it before
  // the extraction.
  EXPECT_EQ(driver.List(false), 0);
  ChannelCapture capture;
  // The walk expects two entries but begins at the second: two.txt is written, then the step to a
  // next entry fails with -100.
  EXPECT_EQ(driver.ExtractAll(false), -100);
  EXPECT_EQ(capture.ErrorText(), "Error\nwith zipfile in GoToNextFile\n");
  EXPECT_FALSE(PathExists("out/one.txt"));
  EXPECT_EQ(ReadFile("out/two.txt"), "2");
  // Passing false kept the archive open even though the walk failed, so the caller still has to
  // close it.
  EXPECT_EQ(driver.Close(), 0);
}

TEST(ExtractionTest, ReadOnlyTargetIsReplaced) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("ro.txt", "fresh", 0100444)}));
  ASSERT_TRUE(zefExtractZipFile("app"));
  EXPECT_EQ(ModeOf("ro.txt"), 0444u);
  // The target is now read-only, so this call succeeds only if such a file can be replaced.
  ASSERT_TRUE(zefExtractZipFile("app"));
  EXPECT_EQ(ReadFile("ro.txt"), "fresh");
  // Extracting the same archive twice cannot show whether the file was really rewritten. New
  // contents and a writable mode prove it.
  WriteFile("app.zef", BuildZip({MakeStored("ro.txt", "second", 0100644)}));
  ChannelCapture capture;
  ASSERT_TRUE(zefExtractZipFile("app"));
  EXPECT_EQ(capture.ErrorText(), "");
  EXPECT_EQ(ReadFile("ro.txt"), "second");
  EXPECT_EQ(ModeOf("ro.txt"), AsKept(0644u));
}

TEST(ExtractionTest, PermissionBitsOfTheEntry) {
  const struct {
    uint32_t mode;  // the high half of the external attributes
    uint32_t expected;
  } cases[] = {
      {0100444, 0444},  //
      {0100200, 0600},  // write-only for the owner gains owner read
      {0104755, 0755},  // setuid is dropped
      {0102750, 0750},  // setgid is dropped
      {0101777, 0777},  // sticky is dropped from a file
      {0100000, 0400},  // no bits: still readable by its owner
      {0000600, 0600},  // permissions without a type
  };
  for (const auto& c : cases) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zef", BuildZip({MakeStored("f.txt", "x", c.mode)}));
    ASSERT_TRUE(zefExtractZipFile("app")) << std::oct << c.mode;
    EXPECT_EQ(ModeOf("f.txt"), AsKept(c.expected)) << std::oct << c.mode;
    EXPECT_EQ(ReadFile("f.txt"), "x");
  }
}

// Sets the umask for the lifetime of the object (Linux).
class ScopedUmask {
 public:
#ifndef _WIN32
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
#else
  explicit ScopedUmask(int) {}
#endif
};

#ifdef _WIN32
// What Windows shows of a file's read-only (0x01), hidden (0x02) and
// system (0x04) attributes.
uint32_t DosAttributesOf(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ? 0xFF : attributes & 0x07;
}
#endif

// An entry without a Unix mode (a JAR's, a Windows tool's) takes its
// meaning from its MS-DOS attributes: read-only (bit 0) gives 0444,
// otherwise 0644, less the umask; Windows sets read-only only for bit 0,
// and keeps hidden and system.
TEST(ExtractionTest, EntriesWithoutAUnixModeTakeTheirMsDosAttributes) {
  const struct {
    uint32_t attributes;  // the whole external attributes
    uint32_t mode;        // under umask 027
    uint32_t windows;     // read-only, hidden, system
  } cases[] = {
      {0x00, 0640, 0x00},         //
      {0x20, 0640, 0x00},         // archive
      {0x01, 0440, 0x01},         // read-only
      {0x21, 0440, 0x01},         //
      {0x02, 0640, 0x02},         // hidden
      {0x27, 0440, 0x07},         // read-only, hidden, system
      {0100644u << 16, 0644, 0},  // a Unix mode: no umask, its own read-only rule
  };
  ScopedUmask mask(027);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    TempDir dir;
    ScopedChdir cd(dir.path());
    RawEntry entry = MakeStored("f.txt", "x");
    entry.externalAttributes = c.attributes;
    WriteFile("app.zef", BuildZip({entry}));
    ASSERT_TRUE(zefExtractZipFile("app"));
    EXPECT_EQ(ReadFile("f.txt"), "x");
#ifdef _WIN32
    EXPECT_EQ(DosAttributesOf("f.txt"), c.windows);
#else
    EXPECT_EQ(ModeOf("f.txt"), c.mode);
#endif
  }
}

TEST(ExtractionTest, AFolderInTheWayOfTheTargetIsKept) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("busy", "data")}));
  MakeDirs("busy");
  // The file inside keeps the folder from being removed even by a call that accepts empty folders.
  WriteFile("busy/inside.txt", "keep");
  ChannelCapture capture;
  // Two messages follow one failure: the removal fails first, then opening the target, which is
  // still a folder.
  EXPECT_FALSE(zefExtractZipFile("app"));
  EXPECT_EQ(capture.ErrorText(),
            "Failed to remove \n 'busy'. \n Verify file ownership and access permissions.\n"
            "Error opening 'busy'\n");
  EXPECT_EQ(ReadFile("busy/inside.txt"), "keep");
}

TEST(ExtractionTest, AFileInTheWayOfTheFoldersFailsTheEntry) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("a/b/c.txt", "abc")}));
  // The entry needs a to be a folder, so making its parents fails before c.txt can be opened.
  WriteFile("a", "a file, not a folder");
  UnzipDriver driver(true, true);
  ASSERT_EQ(driver.OpenInFolder("app", "", true, true), 0);
  ChannelCapture capture;
  EXPECT_EQ(driver.ExtractAll(true), -1000);
  // Later lines index into this list, so a wrong count must stop the test here.
  ASSERT_EQ(capture.errors().size(), 3u) << capture.ErrorText();
  EXPECT_EQ(capture.errors()[0],
            "Failed to create a directory required to extract the ZEF file.\n Please make sure "
            "that you have appropriate permissions and re-run the\n application.\n");
  // The system text carries no newline of its own.
  EXPECT_EQ(capture.errors()[1].rfind("System error text: '", 0), 0u) << capture.errors()[1];
  EXPECT_EQ(capture.errors()[1].back(), '\'');
  // The message names the folder that could not be made, not the file a/b/c.txt.
  EXPECT_EQ(capture.errors()[2], "Error opening 'a/b'\n");
  ASSERT_EQ(capture.outputs().size(), 2u);
  EXPECT_EQ(capture.outputs()[0], "\n");
  // rfind from position 0 can match only at the front, which makes this a test of the beginning.
  // The code that follows depends on the system and is left unchecked.
  EXPECT_EQ(capture.outputs()[1].rfind("Code: ", 0), 0u) << capture.outputs()[1];
  EXPECT_EQ(ReadFile("a"), "a file, not a folder");
}

TEST(ExtractionTest, FolderNamesEndingInABlankAreKeptAsStored) {
  ZEF_SKIP_ON_WINDOWS("Windows itself drops the blank at the end of a name");
  // As unzip does: folders and file are made along one path, names as
  // stored, blanks included.
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("t/sp /in/f", "f"), MakeStored(" lead/ x", "x"),
                                 MakeStored("dir /", ""), MakeStored("after.txt", "a")}));
  EXPECT_TRUE(zefExtractZipFile("app"));
  // The expected pairs must be in sorted order, where a blank comes before letters. The archive is
  // listed too, since it lies in the folder being extracted to.
  EXPECT_EQ(TreeOf(dir.path()),
            (std::vector<std::pair<std::string, std::string>>{{" lead", "/"},
                                                              {" lead/ x", "x"},
                                                              {"after.txt", "a"},
                                                              {"app.zef", ReadFile("app.zef")},
                                                              {"dir ", "/"},
                                                              {"t", "/"},
                                                              {"t/sp ", "/"},
                                                              {"t/sp /in", "/"},
                                                              {"t/sp /in/f", "f"}}));
}

TEST(ExtractionTest, FoldersKnownOnlyByTheirAttributes) {
  // MS-DOS tools mark a folder with the attribute 0x10 and no '/'; a Unix
  // folder mode says the same. Without data, such an entry is a folder.
  RawEntry dosFolder = MakeStored("def", "");
  // Were def written as an empty file, the entry def/foo after it could not be created.
  dosFolder.externalAttributes = 0x10;
  RawEntry unixFolder = MakeStored("ghi", "", 040755);
  RawEntry dosFileWithData = MakeStored("jkl", "not empty");
  // Both signs disagree here: the DOS attribute says folder, while the Unix mode in the high half
  // says regular file. The entry has data, so it must come out as a file.
  dosFileWithData.externalAttributes = 0x10 | (0100644u << 16);
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({dosFolder, MakeStored("def/foo", "foo"), unixFolder,
                                 MakeStored("ghi/bar", "bar"), dosFileWithData}));
  ChannelCapture capture;
  UnzipDriver driver(true, true);
  EXPECT_EQ(driver.ExtractAllTo("app", "out"), 0) << capture.ErrorText();
  EXPECT_EQ(TreeOf("out"),
            (std::vector<std::pair<std::string, std::string>>{{"def", "/"},
                                                              {"def/foo", "foo"},
                                                              {"ghi", "/"},
                                                              {"ghi/bar", "bar"},
                                                              {"jkl", "not empty"}}));
}

TEST(ExtractionTest, CrcMismatchLeavesNoFileAndAnswers105) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  RawEntry bad = MakeStored("bad.txt", "payload", 0100600);
  bad.crc32 = 1;
  WriteFile("app.zef", BuildZip({bad, MakeStored("after.txt", "after")}));
  UnzipDriver driver(true, true);
  ASSERT_EQ(driver.OpenInFolder("app", "", true, true), 0);
  ChannelCapture capture;
  EXPECT_EQ(driver.ExtractAll(false), -105);
  EXPECT_EQ(capture.ErrorText(), "Error\nwith zipfile in CloseCurrentFile\n");
  // The data is compared before the file takes its name: nothing is left.
  EXPECT_FALSE(PathExists("bad.txt"));
  EXPECT_FALSE(PathExists("after.txt"));
  EXPECT_EQ(driver.ExtractEntry("bad.txt", true), 1);
  EXPECT_FALSE(zefExtractZipFile("app"));
  EXPECT_FALSE(PathExists("bad.txt"));
  // A file that had the name stays as it was.
  WriteFile("bad.txt", "the file before");
  EXPECT_FALSE(zefExtractZipFile("app"));
  EXPECT_EQ(ReadFile("bad.txt"), "the file before");
}

TEST(ExtractionTest, TheDirectoryIsReadOnceAtOpen) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  const std::string zip =
      BuildZip({MakeStored("one.txt", "1"), MakeStored("two.txt", std::string(200000, '2'))});
  WriteFile("app.zef", zip);
  UnzipDriver driver(true, true);
  ASSERT_EQ(driver.OpenInFolder("app", "out/", true, true), 0);
  ASSERT_EQ(driver.ExtractEntry("one.txt", false), 0);
  // The central directory is cut away while the archive is open; the
  // entries' data is all still there, and the records were read at open.
  ASSERT_EQ(truncate("app.zef", static_cast<off_t>(zip.find("PK\x01\x02"))), 0);
  {
    ChannelCapture capture;
    EXPECT_EQ(driver.ExtractEntry("two.txt", false), 0);
    EXPECT_EQ(capture.ErrorText(), "");
  }
  EXPECT_EQ(ReadFile("out/two.txt"), std::string(200000, '2'));
  EXPECT_EQ(driver.Close(), 0);
}

TEST(ExtractionTest, ArchiveWithoutEntries) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  // Leading bytes keep the end record off position 0, where it counts as
  // not found.
  WriteFile("empty.zef", BuildZip({}, "stub"));
  UnzipDriver driver(true, true);
  ASSERT_EQ(driver.OpenInFolder("empty", "out/", true, true), 0);
  // No entries means success with nothing done; even the folder out is not made, as the last check
  // shows.
  EXPECT_EQ(driver.ExtractAll(false), 0);
  ChannelCapture capture;
  EXPECT_EQ(driver.List(true), 0);
  EXPECT_EQ(capture.ErrorText(),
            "Length  Method   Size  Ratio   Date    Time   CRC-32     Name \n ------  ------ "
            "  ----  -----   ----    ----   ------     ----\n");
  EXPECT_TRUE(capture.outputs().empty());
  EXPECT_FALSE(PathExists("out"));
}

TEST(ExtractionTest, WalksOnAClosedDriverReportAndStop) {
  UnzipDriver driver(true, true);
  ChannelCapture capture;
  EXPECT_EQ(driver.ExtractAll(false), -102);
  EXPECT_EQ(capture.ErrorText(), "Error\nwith zipfile in unzGetGlobalInfo\n");
  EXPECT_TRUE(capture.outputs().empty());
  // Without this, the text expected from List would still begin with the message from ExtractAll.
  capture.Clear();
  // List reports the failure, prints its heading all the same and answers 0.
  EXPECT_EQ(driver.List(false), 0);
  EXPECT_EQ(capture.ErrorText(),
            "Error\n -102with zipfile in GetGlobalInfo\n"
            "Length  Method   Size  Ratio   Date    Time   CRC-32     Name \n ------  ------ "
            "  ----  -----   ----    ----   ------     ----\n");
  // On a closed driver a single entry gives the same 2 as a name that is not in the archive.
  EXPECT_EQ(driver.ExtractEntry("x", false), 2);
}

TEST(ExtractionTest, ListingRowsGoToTheOutputChannel) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  RawEntry packed = MakeStored("dir/packed.txt", std::string(1000, 'a'));
  packed.deflate = true;
  packed.flags = 4;
  RawEntry stored = MakeStored("stored.txt", "0123456789");
  stored.dosDateTime = (30u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  const std::string longName(300, 'L');
  RawEntry longEntry = MakeStored(longName, "x");
  WriteFile("app.zef", BuildZip({packed, stored, longEntry}));
  UnzipDriver driver(true, true);
  ChannelCapture capture;
  EXPECT_EQ(driver.ListArchive("app"), 0);
  ASSERT_EQ(capture.outputs().size(), 3u);
  const std::string& row = capture.outputs()[0];
  EXPECT_NE(row.find("  Defl:F "), std::string::npos) << row;
  EXPECT_NE(row.find("%%  3-5-10  14:7  "), std::string::npos) << row;
  const std::string packedTail = "  dir/packed.txt\n";
  EXPECT_EQ(row.substr(row.size() - packedTail.size()), packedTail) << row;
  EXPECT_NE(capture.outputs()[1].find(" 100%%  12-31-10  23:59  "), std::string::npos)
      << capture.outputs()[1];
  // A long name is shown whole.
  const std::string longTail = "  " + longName + "\n";
  EXPECT_EQ(capture.outputs()[2].substr(capture.outputs()[2].size() - longTail.size()), longTail);
  EXPECT_EQ(capture.ErrorText().find("Error"), std::string::npos);
}

}  // namespace
}  // namespace zef
