// zef list, test, cat and extract, which read archives through the entries
// interface, side by side with unzip -l, -v, -t and -p on archives of
// Info-ZIP zip, Python's zipfile and zef itself; failing entries, selection
// and the progress line on a real terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "tools/zef_run.h"
#include "zefarchiver/entries.h"

namespace {

using zef::test::BuildZip;
using zef::test::CommandResult;
using zef::test::HaveProgram;
using zef::test::MakeDirs;
using zef::test::MakeStored;
using zef::test::PathExists;
using zef::test::RawEntry;
using zef::test::ReadFile;
using zef::test::RunCommand;
using zef::test::RunPython;
using zef::test::RunZef;
using zef::test::ShellQuote;
using zef::test::TempDir;
using zef::test::Tree;
using zef::test::WriteFile;
using zef::test::ZefRun;

// The newlines are dropped, and a final newline does not yield an empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// zef list -v has a mode column that unzip -v lacks: 12 characters where
// unzip's name column starts.
std::string WithoutModeColumn(const std::string& listing) {
  std::string out;
  for (const std::string& line : Lines(listing)) {
    // Characters 58 to 69 are cut. A line longer than 58 must therefore have at least 70
    // characters, or substr(70) throws. The "Archive: " line has no columns and may be long
    // because of the file name, so it is left whole.
    out += line.size() > 58 && line.compare(0, 9, "Archive: ") != 0
               ? line.substr(0, 58) + line.substr(70)
               : line;
    out += '\n';
  }
  return out;
}

// A tree with even-second times (the DOS time keeps two seconds, unzip
// shows the extended time: both give the same minute), a link, an
// executable, an empty file and folder, and a control character in a name.
void MakePeerTree(const std::string& root) {
  MakeDirs(root + "/docs/empty");
  WriteFile(root + "/docs/guide.txt", std::string(20000, 'g') + "\n");
  WriteFile(root + "/run.sh", "#!/bin/sh\necho run\n");
  chmod((root + "/run.sh").c_str(), 0755);
  WriteFile(root + "/nothing", "");
  std::string noise;
  for (int i = 0; i < 50000; ++i) noise += static_cast<char>((i * 7919) >> 3);
  WriteFile(root + "/noise.bin", noise);
  WriteFile(root + "/tab\there", "tab");
#ifndef _WIN32  // PeerArchives needs the Linux peers anyway
  symlink("run.sh", (root + "/link").c_str());
#endif
  RunCommand("find " + ShellQuote(root) + " -exec touch -h -d '2023-06-15 10:20:30' {} +");
}

// Builds the same tree into three archives by three different programs, so that a test can loop
// over archives_ and hold zef's answer against unzip's. Each test gets a fixture object, and so a
// folder, of its own.
class PeerArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("zip") || !HaveProgram("unzip") || !HaveProgram("python3")) {
      // A skip in SetUp also keeps the test body from running, so the tests can rely on the
      // archives being there.
      GTEST_SKIP() << "zip, unzip or python3 missing";
    }
    MakePeerTree(dir_ / "tree");
    ASSERT_EQ(
        RunCommand("cd " + ShellQuote(dir_.path()) + " && zip -qry infozip.zip tree").exitCode, 0);
    // Sorting dirs in place fixes the order in which os.walk goes down. Links are left out,
    // because z.write would store the file behind them. Text files are deflated and the others
    // stored, so this archive has both methods.
    const CommandResult python = RunPython(
        dir_,
        "import os, zipfile\n"
        "with zipfile.ZipFile('python.zip', 'w') as z:\n"
        "    for top, dirs, files in os.walk('tree'):\n"
        "        dirs.sort()\n"
        "        z.write(top)\n"
        "        for f in sorted(files):\n"
        "            p = os.path.join(top, f)\n"
        "            if not os.path.islink(p):\n"
        "                z.write(p, compress_type=zipfile.ZIP_DEFLATED if f.endswith('.txt')\n"
        "                        else zipfile.ZIP_STORED)\n");
    ASSERT_EQ(python.exitCode, 0) << python.output;
    ASSERT_EQ(RunZef(dir_, "create -q zef.zef tree").exitCode, 0);
  }

  // Only standard output is kept, so warnings from unzip cannot enter the comparison. The fixed
  // UTF-8 locale keeps the text independent of the user's settings. Both arguments go to the shell
  // as they are: callers must quote entry names.
  CommandResult Unzip(const std::string& args, const std::string& environment = "") {
    return RunCommand("cd " + ShellQuote(dir_.path()) + " && " + environment +
                      " LC_ALL=C.UTF-8 unzip " + args + " 2>/dev/null");
  }

  TempDir dir_;
  const std::vector<std::string> archives_ = {"infozip.zip", "python.zip", "zef.zef"};
};

TEST_F(PeerArchives, ListIsWhatUnzipListsAndTestAgrees) {
  for (const std::string& archive : archives_) {
    SCOPED_TRACE(archive);
    ZefRun run = RunZef(dir_, "list " + archive);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The whole output is compared, header and totals included, so a change of a single space in
    // the listing fails here.
    EXPECT_EQ(run.out, Unzip("-l " + archive).output);
    EXPECT_NE(run.out.find("tab^Ihere"), std::string::npos) << "no raw control characters";

    run = RunZef(dir_, "list -v " + archive);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The mode column is cut out first, since unzip has none; the next check then looks at the
    // modes in the uncut text.
    EXPECT_EQ(WithoutModeColumn(run.out), Unzip("-v " + archive).output);
    EXPECT_NE(run.out.find("-rwxr-xr-x  tree/run.sh\n"), std::string::npos) << run.out;

    run = RunZef(dir_, "test " + archive);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // Without -v a good archive gives just this line; with -v the output must equal that of unzip
    // -t.
    EXPECT_EQ(run.out, "No errors detected in compressed data of " + archive + ".\n");
    run = RunZef(dir_, "test -v " + archive);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, Unzip("-t " + archive).output);
  }
  // In another time zone the extended timestamp's UTC time is shown in it,
  // as unzip shows it, not the DOS time of the zone the archive was made in.
  const ZefRun tokyo = RunZef(dir_, "list infozip.zip", "", "TZ=JST-9");
  // In this notation the sign is reversed: JST-9 is nine hours ahead of UTC.
  EXPECT_EQ(tokyo.out, Unzip("-l infozip.zip", "TZ=JST-9").output);
  // Guards the check above: if the zone had no effect on either program, that comparison would
  // pass without proving anything.
  EXPECT_NE(tokyo.out, RunZef(dir_, "list infozip.zip", "", "TZ=UTC0").out);

  // --rows: the library's own rows, as they always were.
  const ZefRun rows = RunZef(dir_, "list --rows zef.zef");
  ASSERT_EQ(rows.exitCode, 0);
  EXPECT_EQ(rows.out.compare(0, 6, "Length"), 0) << rows.out;
  // The library's rows carry a doubled percent sign, which the row parser also expects, so it must
  // not be tidied into one.
  EXPECT_NE(rows.out.find("%%  "), std::string::npos) << rows.out;
}

TEST_F(PeerArchives, CatGivesWhatUnzipPrints) {
  for (const std::string& archive : archives_) {
    SCOPED_TRACE(archive);
    // These names exist in all three archives; the link is not among them because the Python
    // archive leaves it out. The list covers deflated and stored data, an empty file, a control
    // character and a folder.
    for (const char* entry : {"tree/docs/guide.txt", "tree/noise.bin", "tree/nothing",
                              "tree/run.sh", "tree/tab\there", "tree/docs/"}) {
      const ZefRun run = RunZef(dir_, "cat " + archive + " " + ShellQuote(entry));
      EXPECT_EQ(run.exitCode, 0) << entry << ": " << run.err;
      EXPECT_EQ(run.out, Unzip("-p " + archive + " " + ShellQuote(entry)).output) << entry;
    }
  }
  // The first bytes of a big entry reach a reader that stops early.
  WriteFile(dir_ / "big", std::string(30u << 20, 'b'));
  ASSERT_EQ(RunZef(dir_, "create -q big.zef big").exitCode, 0);
  // head leaves after five bytes while zef still has nearly 30 MiB to write. The pipeline's status
  // is that of head, so only the output is checked.
  const CommandResult head = RunCommand("cd " + ShellQuote(dir_.path()) + " && " +
                                        ShellQuote(ZEF_TOOL_PATH) + " cat big.zef big | head -c 5");
  EXPECT_EQ(head.output, "bbbbb");
}

// One archive with entries that fail in every way the reader knows.
std::string DamagedArchive() {
  // Each bad entry is a sound one with a single header field changed, so it can fail for one
  // reason only. Good entries stand first and last, to show that the work goes on behind the
  // failures.
  RawEntry badCrc = MakeStored("bad-crc.txt", "the data does not match");
  badCrc.crc32 = 0x12345678;
  RawEntry encrypted = MakeStored("secret.txt", "xxxx");
  encrypted.flags = 1;
  RawEntry bzip2 = MakeStored("packed.bz2", "xxxx");
  bzip2.method = 12;
  RawEntry shortData = MakeStored("short.txt", "0123456789");
  // The header promises 100 bytes where 10 are stored.
  shortData.uncompressedSize = 100;
  // The data of "../outside.txt" is intact: testing passes it and counts 4 failures of 7, while
  // extraction refuses its name and counts 5.
  return BuildZip({MakeStored("good/a.txt", "a"), badCrc, encrypted, bzip2, shortData,
                   MakeStored("../outside.txt", "o"), MakeStored("good/b.txt", "b")});
}

TEST(ZefEntriesTest, TestNamesEachFailingEntryAndItsReason) {
  TempDir dir;
  WriteFile(dir / "bad.zip", DamagedArchive());
  ZefRun run = RunZef(dir, "test bad.zip");
  EXPECT_EQ(run.exitCode, 1);
  // Without -v only the failing entries are named, followed by the count over all entries tested.
  EXPECT_EQ(run.out,
            "    testing: bad-crc.txt              CRC mismatch\n"
            "    testing: secret.txt               is encrypted; not supported\n"
            "    testing: packed.bz2               uses compression method 12; not supported\n"
            "    testing: short.txt                data ends before the entry's size (short data)\n"
            "4 of 7 entries failed in bad.zip.\n");
  if (HaveProgram("unzip")) {
    EXPECT_NE(
        RunCommand("cd " + ShellQuote(dir.path()) + " && unzip -tq bad.zip </dev/null").exitCode,
        0);
  }

  // Plain names are found whatever their case and reported as stored: GOOD/B.TXT shows as
  // good/b.txt. The count covers the two entries found, none of which failed; the missing name
  // alone makes the exit status 1.
  run = RunZef(dir, "test -v bad.zip good/a.txt GOOD/B.TXT nope");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "Archive:  bad.zip\n"
            "    testing: good/a.txt               OK\n"
            "    testing: good/b.txt               OK\n"
            "0 of 2 entries failed in bad.zip, 1 not found.\n");
  EXPECT_EQ(run.err, "zef: bad.zip: 'nope': no such entry\n");
}

TEST(ZefEntriesTest, ExtractGoesOnPastFailingEntries) {
  TempDir dir;
  WriteFile(dir / "bad.zip", DamagedArchive());
  WriteFile(dir / "long.zip",
            BuildZip({MakeStored(std::string(300, 'n'), "x"), MakeStored("ok", "k")}));
  const ZefRun longName = RunZef(dir, "extract -d out long.zip");
  EXPECT_EQ(longName.exitCode, 1);
  // No rule of the tool's: the file system's limit, in its words.
#ifdef _WIN32
  // Windows has no name for this failure of its own.
  EXPECT_NE(longName.err.find("': cannot write the file ("), std::string::npos) << longName.err;
#else
  EXPECT_NE(longName.err.find("': cannot write the file (File name too long)\n"), std::string::npos)
      << longName.err;
#endif
  EXPECT_EQ(ReadFile(dir / "out/ok"), "k");

  const ZefRun run = RunZef(dir, "extract -d out bad.zip");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ReadFile(dir / "out/good/a.txt"), "a");
  EXPECT_EQ(ReadFile(dir / "out/good/b.txt"), "b");  // after every failure
  EXPECT_FALSE(PathExists(dir / "outside.txt"));
  for (const char* line : {
           "zef: bad.zip: 'bad-crc.txt': CRC mismatch\n",
           "zef: bad.zip: 'secret.txt' is encrypted; not supported\n",
           "zef: bad.zip: 'packed.bz2' uses compression method 12; not supported\n",
           "zef: bad.zip: 'short.txt': data ends before the entry's size (short data)\n",
           "zef: bad.zip: '../outside.txt': name refused: absolute, or leading outside the target "
           "folder\n",
       }) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
  }
  EXPECT_EQ(run.out, "bad.zip: 2 entries extracted (2 B), 5 failed\n");
}

// A central record that cannot be read hides every entry behind it: said
// once, the entries before it are still done, and all the rest counted.
TEST(ZefEntriesTest, ABrokenDirectoryRecordIsReportedOnce) {
  TempDir dir;
  std::string zip = BuildZip({MakeStored("a", "a"), MakeStored("b", "b"), MakeStored("c", "c"),
                              MakeStored("d", "d"), MakeStored("e", "e")});
  size_t pos = 0;
  // Finds the third central record: the first search starts at 0, the later ones one byte behind
  // the last hit. The one-letter names and data cannot contain the signature themselves.
  for (int i = 0; i < 3; ++i) pos = zip.find("PK\x01\x02", pos + (i == 0 ? 0 : 1));
  // Spoils the signature of the record for "c", the third of five. Its name can no longer be read,
  // so the messages call it "entry 3", and it fails together with "d" and "e": 2 extracted, 3
  // failed.
  zip[pos + 2] = 'X';
  WriteFile(dir / "broken.zip", zip);

  ZefRun run = RunZef(dir, "extract -d out broken.zip");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "zef: broken.zip: entry 3 and the 2 selected after it: damaged entry record\n");
  EXPECT_EQ(run.out, "broken.zip: 2 entries extracted (2 B), 3 failed\n");
  EXPECT_EQ(ReadFile(dir / "out/b"), "b");

  // Testing reports the same damage on standard output, as a result, where extraction writes it to
  // the error output.
  run = RunZef(dir, "test broken.zip");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "    testing: entry 3                  damaged entry record (and the 2 selected after "
            "it)\n"
            "3 of 5 entries failed in broken.zip.\n");
}

TEST(ZefEntriesTest, ExtractSelectsByFolderAndPatternAndExcludes) {
  TempDir dir;
  WriteFile(
      dir / "t.zip",
      BuildZip({MakeStored("docs/"), MakeStored("docs/a.txt", "a"), MakeStored("docs/b.md", "b"),
                MakeStored("docs/deep/c.txt", "c"), MakeStored("src/main.c", "m"),
                MakeStored("src/main.o", "o"), MakeStored("top.txt", "t")}));
  const struct {
    const char* args;
    std::vector<std::string> files;
  } cases[] = {
      {"docs/", {"docs/a.txt", "docs/b.md", "docs/deep/c.txt"}},
      {"'*.txt'", {"docs/a.txt", "docs/deep/c.txt", "top.txt"}},
      {"'docs/*' -x '*.md'", {"docs/a.txt", "docs/deep/c.txt"}},
      {"-x 'src/*' -x 'docs/*'", {"top.txt"}},
      {"'src/*.[ch]' TOP.TXT", {"src/main.c", "top.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove_all(dir / "out");
    const ZefRun run = RunZef(dir, std::string("extract -q -d out t.zip ") + c.args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> files;
    for (const auto& [name, kind] : Tree(dir / "out")) {
      if (kind[0] == 'f') files.push_back(name);
    }
    EXPECT_EQ(files, c.files);
  }
  const ZefRun none = RunZef(dir, "extract -d out t.zip 'nothing/*'");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err, "zef: t.zip: 'nothing/*': no such entry\n");
}

TEST(ZefEntriesTest, CreateLeavesOutExcludedNames) {
  TempDir dir;
  MakeDirs(dir / "src/build");
  WriteFile(dir / "src/main.c", "c");
  WriteFile(dir / "src/main.o", "o");
  WriteFile(dir / "src/build/x.o", "x");
  WriteFile(dir / "src/notes.bak", "n");
  // "src/build" is given without a final '/' and must still remove the folder's own entry. The
  // file x.o in it also matches '*.o', as '*' runs across '/'.
  ASSERT_EQ(RunZef(dir, "create -q t.zef src -x '*.o' -x '*.bak' -x src/build").exitCode, 0);
  const ZefRun run = RunZef(dir, "list t.zef");
  EXPECT_EQ(zef::test::ListedNames(run.out), (std::vector<std::string>{"src/", "src/main.c"}));
}

// script gives zef a terminal of a known width; what it wrote there is the
// terminal's text.
TEST(ZefEntriesTest, ProgressFitsTheTerminalAndLeavesNothingBehind) {
  if (!HaveProgram("script")) GTEST_SKIP() << "script (util-linux) is not installed";
  TempDir dir;
  MakeDirs(dir / "tree");
  for (int i = 0; i < 30; ++i) {
    WriteFile(dir / ("tree/a-rather-long-file-name-to-cut-" + std::to_string(i) + ".txt"),
              std::string(100000, 'p'));
  }
  // Quoted twice, because two shells read it: the inner quotes protect the tool's path in the
  // command that script runs, the outer ones protect that whole command. stty must run first, so
  // that zef finds 40 columns. With -e script passes on the exit status of the command.
  const auto onTerminal = [&](const std::string& args) {
    return RunCommand("cd " + ShellQuote(dir.path()) + " && script -qec " +
                      ShellQuote("stty cols 40; " + ShellQuote(ZEF_TOOL_PATH) + " " + args) +
                      " /dev/null");
  };
  for (const char* args : {"create t.zef tree", "extract -d out t.zef"}) {
    SCOPED_TRACE(args);
    const CommandResult shown = onTerminal(args);
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    // 30 files and the entry for the folder tree make 31.
    EXPECT_NE(shown.output.find("31/31 files"), std::string::npos) << shown.output;
    // Each drawing starts at the left ("\r", not the terminal's "\r\n")
    // and clears the rest; none is wider than 39 columns, and the last one
    // is the erasing of the line.
    std::vector<std::string> drawings;
    for (size_t pos = shown.output.find('\r'); pos != std::string::npos;
         pos = shown.output.find('\r', pos + 1)) {
      // The terminal turns each "\n" into "\r\n"; such a "\r" ends an ordinary line and begins no
      // drawing.
      if (pos + 1 < shown.output.size() && shown.output[pos + 1] == '\n') continue;
      const size_t end = shown.output.find("\033[K", pos);
      ASSERT_NE(end, std::string::npos) << shown.output.substr(pos);
      // Keeps what stands between the "\r" and the clearing sequence, which is the visible text of
      // one drawing.
      drawings.push_back(shown.output.substr(pos + 1, end - pos - 1));
      // One column of the 40 stays free. The names are plain ASCII, so bytes and columns are the
      // same here.
      EXPECT_LE(drawings.back().size(), 39u) << drawings.back();
    }
    // At least two drawings are needed besides the final erasing, or the widths above would have
    // been checked on next to nothing.
    ASSERT_GT(drawings.size(), 2u);
    EXPECT_EQ(drawings.back(), "") << "the line is erased at the end";
  }
  const CommandResult quiet = onTerminal("extract -q -d out2 t.zef");
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.output.find("files"), std::string::npos) << quiet.output;
  // Even one ordinary line would bring a "\r" from the terminal, so -q has to print nothing at
  // all.
  EXPECT_EQ(quiet.output.find('\r'), std::string::npos) << quiet.output;
}

// Inside one large file the line moves too. (Extraction inflates 32 MiB
// faster than the line is redrawn; its piece-by-piece progress is checked
// in the entries interface's tests. On all cores the build can be as
// quick: it runs on one.)
TEST(ZefEntriesTest, ProgressMovesInsideOneLargeFile) {
  if (!HaveProgram("script")) GTEST_SKIP() << "script (util-linux) is not installed";
  TempDir dir;
  std::string data;
  data.reserve(32u << 20);
  for (uint32_t i = 0; data.size() < (32u << 20); ++i) data += std::to_string(i * 2654435761u);
  WriteFile(dir / "large", data);
  for (const char* args : {"create -T1 t.zef large"}) {
    SCOPED_TRACE(args);
    const CommandResult shown =
        RunCommand("cd " + ShellQuote(dir.path()) + " && script -qec " +
                   ShellQuote(ShellQuote(ZEF_TOOL_PATH) + " " + args) + " /dev/null");
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    // A drawing of the one file under way, neither at 0 nor at the end.
    bool midway = false;
    for (size_t pos = shown.output.find("\r0/1 files, "); pos != std::string::npos;
         pos = shown.output.find("\r0/1 files, ", pos + 1)) {
      const std::string done =
          shown.output.substr(pos + 12, shown.output.find('/', pos + 12) - pos - 12);
      if (done != "0 B" && done.find("32.0 MiB") == std::string::npos) midway = true;
    }
    EXPECT_TRUE(midway) << shown.output;
  }
}

#ifndef _WIN32  // umask and Unix modes
// Entries without a Unix mode (Python's with create_system 0, as Windows
// tools and JARs write them): list -v shows exactly the mode that extract
// then gives, 0644 or 0444 by the read-only attribute and 0755 for a
// folder, less the umask.
TEST(ZefEntriesTest, EntriesWithoutAUnixModeListAsTheyExtract) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
  TempDir dir;
  const CommandResult made =
      RunPython(dir,
                "import zipfile\n"
                "with zipfile.ZipFile('dos.zip', 'w') as z:\n"
                "    for name, attributes in (('d/', 0x10), ('d/plain.txt', 0x20),\n"
                "                             ('d/ro.txt', 0x21)):\n"
                "        info = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))\n"
                "        info.create_system = 0\n"
                "        info.external_attr = attributes\n"
                "        z.writestr(info, '' if name.endswith('/') else name)\n");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const mode_t mask = umask(022);
  umask(mask);
  const struct {
    const char* name;
    mode_t mode;
    char type;
  } entries[] = {{"d", 0755, 'd'}, {"d/plain.txt", 0644, '-'}, {"d/ro.txt", 0444, '-'}};
  const ZefRun listed = RunZef(dir, "list -v dos.zip");
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const ZefRun extracted = RunZef(dir, "extract -d out dos.zip");
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    const mode_t expected = (entry.mode & ~mask) | (entry.type == 'd' ? 0500 : 0400);
    std::string text(1, entry.type);
    for (int bit = 0; bit < 9; ++bit) text += (expected & (0400u >> bit)) ? "rwxrwxrwx"[bit] : '-';
    const std::string listedName = std::string(entry.name) + (entry.type == 'd' ? "/" : "");
    EXPECT_NE(listed.out.find(text + "  " + listedName + "\n"), std::string::npos) << listed.out;
    struct stat info;
    ASSERT_EQ(stat((dir / (std::string("out/") + entry.name)).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, expected);
  }
}
#endif

}  // namespace

namespace {

// An NTFS extra field whose three times are all ticks.
std::string NtfsTimes(uint64_t ticks) {
  std::string times;
  for (int i = 0; i < 3; ++i) times += zef::test::Le64(ticks);
  const std::string body = std::string(4, '\0') + zef::test::Le16(1) + zef::test::Le16(24) + times;
  return zef::test::Le16(0x000a) + zef::test::Le16(static_cast<uint32_t>(body.size())) + body;
}

// Entries whose meaning was not plain, each with one answer for the
// listing, the entries interface and extraction, as unzip or Python have it:
// a last component "." is written as "_" (unzip), a folder mode with data is
// a file with the mode's permission bits (unzip), an NTFS time Windows would
// not take is none (both: the DOS time holds), a DOS date that names no
// moment gives no date and no time (Python sets none).
TEST(ZefEntriesTest, EntriesOfUnclearMeaningHaveOneAnswerEverywhere) {
  ZEF_SKIP_ON_WINDOWS("Unix modes and TZ for the listed times");
  zef::test::ScopedTimeZone zone("UTC0");
  const int64_t dosTime = 1267798030;   // 2010-03-05 14:07:10, the sample time, in UTC
  const int64_t ntfsTime = 1355526400;  // 2012-12-14 23:06:40
  RawEntry folderMode = MakeStored("d", "xy", 040755);
  RawEntry badNtfs = MakeStored("max.txt", "m");
  badNtfs.extra = NtfsTimes(0xFFFFFFFFFFFFFFFF);
  RawEntry goodNtfs = MakeStored("ntfs.txt", "n");
  goodNtfs.extra = NtfsTimes(130000000000000000);
  RawEntry month0 = MakeStored("m0.txt", "0");
  month0.dosDateTime &= ~(0xFu << 21);
  RawEntry month15 = MakeStored("m15.txt", "f");
  month15.dosDateTime |= 0xFu << 21;
  const struct {
    RawEntry entry;
    bool junkPaths;
    int kind;
    const char* fileName;  // of the entries interface: where the file goes
    const char* listed;    // zef list's date and time
    const char* written;   // the path under the extraction folder
    uint32_t mode;
    int64_t mtime;  // 0: left as extraction made it
  } cases[] = {
      {MakeStored("e/.", "dot"), false, ZEF_KIND_FILE, "e/_", "2010-03-05 14:07", "e/_", 0644,
       dosTime},
      {MakeStored(".", "dot"), false, ZEF_KIND_FILE, "_", "2010-03-05 14:07", "_", 0644, dosTime},
      {MakeStored("j/.", "dot"), true, ZEF_KIND_FILE, "j/_", "2010-03-05 14:07", "_", 0644,
       dosTime},
      {folderMode, false, ZEF_KIND_FILE, "d", "2010-03-05 14:07", "d", 0755, dosTime},
      {badNtfs, false, ZEF_KIND_FILE, "max.txt", "2010-03-05 14:07", "max.txt", 0644, dosTime},
      {goodNtfs, false, ZEF_KIND_FILE, "ntfs.txt", "2012-12-14 23:06", "ntfs.txt", 0644, ntfsTime},
      {month0, false, ZEF_KIND_FILE, "m0.txt", "0000-00-00 00:00", "m0.txt", 0644, 0},
      {month15, false, ZEF_KIND_FILE, "m15.txt", "0000-00-00 00:00", "m15.txt", 0644, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.name + (c.junkPaths ? " -j" : ""));
    TempDir dir;
    WriteFile(dir / "a.zip", BuildZip({c.entry}));
    zef_archive* archive = nullptr;
    ASSERT_EQ(zef_open((dir / "a.zip").c_str(), &archive, nullptr), ZEF_OK);
    zef_entry_info info;
    ASSERT_EQ(zef_entry_info_at(archive, 0, &info), ZEF_OK);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_STREQ(info.file_name, c.fileName);
    EXPECT_EQ(info.has_utc_time, c.mtime == ntfsTime ? 1 : 0);
    if (c.mtime == 0) {
      EXPECT_EQ(std::vector<unsigned>(
                    {info.year, info.month, info.day, info.hour, info.minute, info.second}),
                std::vector<unsigned>(6, 0));
    }
    zef_close(archive);

    const ZefRun list = RunZef(dir, "list a.zip", "", "TZ=UTC0");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const std::vector<std::string> rows = zef::test::ListingRows(list.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(11, 16), c.listed) << rows[0];
    EXPECT_EQ(rows[0].substr(30), c.entry.name);

    const time_t before = time(nullptr);
    const ZefRun extract =
        RunZef(dir, std::string("extract -q ") + (c.junkPaths ? "-j " : "") + "-d out a.zip", "",
               "TZ=UTC0");
    EXPECT_EQ(extract.exitCode, 0) << extract.err;
    const std::string written = dir / ("out/" + std::string(c.written));
    EXPECT_EQ(ReadFile(written), c.entry.data);
#ifndef _WIN32  // Unix modes
    EXPECT_EQ(zef::test::ModeOf(written), c.mode);
#endif
    if (c.mtime != 0) {
      EXPECT_EQ(zef::test::MtimeOf(written), c.mtime);
    } else {
      EXPECT_GE(zef::test::MtimeOf(written), static_cast<int64_t>(before) - 1);
    }
  }
}

// zef list and zef cat take only the parts of the user's locale they use:
// the language of the library's messages and of the system's, and the
// character set; both still speak the user's language.
TEST(ZefEntriesTest, ListAndCatSpeakTheUsersLanguage) {
  if (RunCommand("locale -a | grep -qi '^ja_JP\\.utf-\\?8$'").exitCode != 0)
    GTEST_SKIP() << "no ja_JP.UTF-8 locale";
  TempDir dir;
  const std::string japanese = "LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8";
  struct Case {
    const char* args;
    const char* english;
  } cases[] = {
      // The library's catalog message.
      {"list --rows missing.zip", "zef: The ZEF archive 'missing.zip' does not exist!\n"},
      // The system's words for the failed open.
      {"list missing.zip", "zef: cannot open 'missing.zip': No such file or directory\n"},
      {"cat missing.zip a.txt", "zef: cannot open 'missing.zip': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ZefRun english = RunZef(dir, c.args, "", "LC_ALL=C.UTF-8");
    EXPECT_EQ(english.exitCode, 1);
    EXPECT_EQ(english.err, c.english);
    const ZefRun translated = RunZef(dir, c.args, "", japanese);
    EXPECT_EQ(translated.exitCode, 1);
    EXPECT_NE(translated.err, english.err);
    // Japanese text in UTF-8: the locale's character set reached the texts.
    EXPECT_NE(translated.err.find("\xE3"), std::string::npos) << translated.err;
  }
}

}  // namespace
