// zef with the names and times of other tools' archives: Japanese, accented
// and emoji names as Python, Info-ZIP and 7-Zip store them, in a UTF-8 and
// in a Shift_JIS locale, and UTC times across a change of summer time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zip_peers.h"
#include "tools/zef_run.h"

namespace zef::test {
namespace {

const char kCafe[] = "caf\xC3\xA9.txt";
const char kJapanese[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";  // 日本語.txt
const char kEmoji[] = "\xF0\x9F\x98\x80smile.txt";
const char kFolder[] = "\xE3\x83\x87\xE3\x82\xA3\xE3\x83\xAC\xE3\x82\xAF\xE3\x83\x88\xE3\x83\xAA";
const char kInFolder[] = "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt";  // ファイル.txt

void MakeNamedTree(const std::string& root) {
  MakeDirs(root + "/" + kFolder);
  WriteFile(root + "/" + kCafe, "accented");
  WriteFile(root + "/" + kJapanese, "japanese");
  WriteFile(root + "/" + kEmoji, "emoji");
  WriteFile(root + "/" + kFolder + "/" + kInFolder, "in a folder");
}

// What Info-ZIP's Windows builds write: each name in the code page of the
// system (437 for the accented name, 932 for the Japanese one, '_' for the
// emoji), the UTF-8 form in a Unicode path block beside it. zip on Linux
// writes no such block, so it is put together here.
const char kUnicodePathScript[] =
    "import struct, zlib\n"
    "def block(stored, name):\n"
    "    body = b'\\x01' + struct.pack('<I', zlib.crc32(stored)) + name.encode()\n"
    "    return struct.pack('<HH', 0x7075, len(body)) + body\n"
    "entries = [(b'caf\\x82.txt', 'caf\\u00e9.txt', b'accented'),\n"
    "           ('\\u65e5\\u672c\\u8a9e.txt'.encode('cp932'), '\\u65e5\\u672c\\u8a9e.txt',\n"
    "            b'japanese'),\n"
    "           (b'_smile.txt', '\\U0001F600smile.txt', b'emoji')]\n"
    "files = central = b''\n"
    "for stored, name, data in entries:\n"
    "    extra, crc, at = block(stored, name), zlib.crc32(data), len(files)\n"
    "    sizes = struct.pack('<III', crc, len(data), len(data))\n"
    "    files += struct.pack('<IHHHI', 0x04034b50, 20, 0, 0, 0x58EF6000) + sizes\n"
    "    files += struct.pack('<HH', len(stored), len(extra)) + stored + extra + data\n"
    "    central += struct.pack('<IHHHHI', 0x02014b50, 0x0b14, 20, 0, 0, 0x58EF6000) + sizes\n"
    "    central += struct.pack('<HHHHHII', len(stored), len(extra), 0, 0, 0, 0o100644 << 16,\n"
    "                           at) + stored + extra\n"
    "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 3, 3, len(central), len(files), 0)\n"
    "open('unicode-path.zip', 'wb').write(files + central + end)\n";

const char kPythonScript[] =
    "import os, sys, zipfile\n"
    "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
    "    os.chdir(sys.argv[2] if len(sys.argv) > 2 else 'tree')\n"
    "    for top, dirs, files in os.walk('.'):\n"
    "        for f in dirs + files:\n"
    "            z.write(os.path.normpath(os.path.join(top, f)))\n";

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The names Info-ZIP's unzip lists, which takes the UTF-8 flag and the
// Unicode path block as they are meant. In a locale that is not UTF-8 it
// would show other characters as #U escapes.
std::vector<std::string> UnzipNames(const TempDir& dir, const std::string& archive) {
  const CommandResult listed = RunCommand("cd " + ShellQuote(dir.path()) +
                                          " && LC_ALL=C.UTF-8 unzip -Z1 " + ShellQuote(archive));
  std::vector<std::string> names;
  size_t start = 0;
  while (start < listed.output.size()) {
    const size_t end = listed.output.find('\n', start);
    names.push_back(listed.output.substr(start, end - start));
    start = end + 1;
  }
  return Sorted(names);
}

// Makes the archives of every peer at hand from dir/tree; the names of
// those made.
std::vector<std::string> MakePeerArchives(const TempDir& dir, const std::string& environment) {
  std::vector<std::string> made;
  const std::string in = "cd " + ShellQuote(dir.path()) + " && " + environment + " ";
  if (HaveProgram("python3") &&
      RunCommand(in + "python3 -c " + ShellQuote(kPythonScript) + " python.zip").exitCode == 0)
    made.push_back("python.zip");
  if (RunCommand(in + "cd tree && zip -qr ../infozip.zip .").exitCode == 0)
    made.push_back("infozip.zip");
  if (HaveProgram("7z") &&
      RunCommand(in + "cd tree && 7z a -tzip ../7zip.zip . >/dev/null").exitCode == 0)
    made.push_back("7zip.zip");
  return made;
}

TEST(ZefNamesTest, NamesOfEveryPeerComeOutAsThePeersShowThem) {
  if (!HaveProgram("zip") || !HaveProgram("unzip") || !HaveProgram("python3"))
    GTEST_SKIP() << "zip, unzip or python3 missing";
  TempDir dir;
  MakeNamedTree(dir / "tree");
  const std::vector<std::string> archives = MakePeerArchives(dir, "");
  ASSERT_GE(archives.size(), 2u);

  const std::vector<std::string> expected =
      Sorted({kCafe, kJapanese, kEmoji, std::string(kFolder) + "/",
              std::string(kFolder) + "/" + kInFolder});
  for (const std::string& archive : archives) {
    SCOPED_TRACE(archive);
    EXPECT_EQ(UnzipNames(dir, archive), expected);
    ZefRun run = RunZef(dir, "list " + archive);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Sorted(ListedNames(run.out)), expected);

    run = RunZef(dir, "extract -d " + ShellQuote("out-" + archive) + " " + archive);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Tree(dir / ("out-" + archive)), Tree(dir / "tree"));

    run = RunZef(dir, "cat " + archive + " " + ShellQuote(kJapanese));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "japanese");
  }

  // Names stored in other code pages with their UTF-8 form beside them.
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path()) + " && python3 -c " +
                       ShellQuote(kUnicodePathScript))
                .exitCode,
            0);
  const std::vector<std::string> unicodeNames = Sorted({kCafe, kJapanese, kEmoji});
  EXPECT_EQ(UnzipNames(dir, "unicode-path.zip"), unicodeNames);
  ZefRun run = RunZef(dir, "list unicode-path.zip");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Sorted(ListedNames(run.out)), unicodeNames);
  run = RunZef(dir, "extract -d out-unicode unicode-path.zip");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Tree(dir / "out-unicode"),
            (std::map<std::string, std::string>{
                {kCafe, "faccented"}, {kJapanese, "fjapanese"}, {kEmoji, "femoji"}}));
}

TEST(ZefNamesTest, ArchivesZefMakesShowTheirUtf8NamesInThePeers) {
  if (!HaveProgram("unzip") || !HaveProgram("python3")) GTEST_SKIP() << "unzip/python3 missing";
  TempDir dir;
  MakeNamedTree(dir / "tree");
  ASSERT_EQ(RunZef(dir, "create t.zef tree").exitCode, 0);
  std::vector<std::string> expected;
  for (const std::string& name : {std::string(kCafe), std::string(kJapanese), std::string(kEmoji),
                                  std::string(kFolder) + "/" + kInFolder})
    expected.push_back("tree/" + name);
  expected = Sorted(expected);

  std::vector<std::string> unzipped;
  for (const std::string& name : UnzipNames(dir, "t.zef")) {
    if (name.back() != '/') unzipped.push_back(name);
  }
  EXPECT_EQ(unzipped, expected);
  const CommandResult python = RunCommand(
      "cd " + ShellQuote(dir.path()) + " && python3 -c " +
      ShellQuote("import sys, zipfile\n"
                 "for i in zipfile.ZipFile('t.zef').infolist():\n"
                 "    if not i.is_dir(): sys.stdout.buffer.write(i.filename.encode() + b'\\n')\n"));
  ASSERT_EQ(python.exitCode, 0) << python.output;
  std::vector<std::string> pythonNames;
  for (size_t start = 0; start < python.output.size();) {
    const size_t end = python.output.find('\n', start);
    pythonNames.push_back(python.output.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(Sorted(pythonNames), expected);
}

// Names of every script, a name beside its unaccented twin, and a path
// longer than MAX_PATH (260 characters) go in and come back whole: none
// dropped, none merged, each listed as it is. On Windows zef.exe stores
// what the ANSI code page holds in it and the rest as UTF-8.
TEST(ZefNamesTest, ATreeOfEveryScriptComesBackWhole) {
  TempDir dir;
  const std::string deep = "tree/" + std::string(120, 'l') + "/" + std::string(110, 'm');
  const std::vector<std::string> files = {
      "tree/bf/caf\xC3\xA9.txt",  // café.txt
      "tree/bf/cafe.txt",         //
      "tree/Stra\xC3\x9F"
      "e.txt",                                       // Straße.txt
      "tree/\xE8\xA1\xA8/\xE3\x82\xBD.txt",          // 表/ソ.txt (0x5C trail bytes in 932)
      "tree/\xE8\x83\xBD/x.txt",                     // 能/x.txt
      "tree/\xD0\x9A\xD0\xB8\xD1\x80/\xD1\x84.txt",  // Кир/ф.txt
      "tree/smile\xF0\x9F\x98\x80.txt",              // an emoji beyond U+FFFF
      deep + "/deep.txt",
  };
  std::vector<std::string> expected;
  for (const std::string& file : files) {
    for (size_t slash = file.find('/'); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
      const std::string folder = file.substr(0, slash + 1);
      if (std::find(expected.begin(), expected.end(), folder) == expected.end())
        expected.push_back(folder);
    }
    expected.push_back(file);
    MakeUtf8Dirs(dir / file.substr(0, file.rfind('/')));
    WriteUtf8File(dir / file, "contents of " + file);
  }
  ASSERT_GT((dir / (deep + "/deep.txt")).size(), 260u);

  ZefRun run = RunZef(dir, "create t.zef tree");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  run = RunZef(dir, "list t.zef");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Sorted(ListedNames(run.out)), Sorted(expected));
  run = RunZef(dir, "extract -d out t.zef");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Tree(dir / "out/tree"), Tree(dir / "tree"));
  run = RunZef(dir, "cat t.zef " + ShellQuote(files[0]));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "contents of " + files[0]);
  EXPECT_EQ(CheckWithPeers(dir / "t.zef", expected), "");
}

// A Shift_JIS locale made with localedef in dir/locales; false when it
// cannot be made here.
bool MakeShiftJisLocale(const TempDir& dir) {
  if (!HaveProgram("localedef")) return false;
  RunCommand("localedef -c -i ja_JP -f SHIFT_JIS " + ShellQuote(dir / "locales/ja_JP.SHIFT_JIS"));
  return PathExists(dir / "locales/ja_JP.SHIFT_JIS");
}

TEST(ZefNamesTest, UnderShiftJisNamesAreShiftJisAndTheRestAreRefused) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  MakeDirs(dir / "locales");
  if (!MakeShiftJisLocale(dir)) GTEST_SKIP() << "cannot make the ja_JP.SHIFT_JIS locale";
  // glibc's newlocale does not free the search list it builds from LOCPATH:
  // under the leak checker that is no fault of zef.
  WriteFile(dir / "leaks.supp", "leak:__argz_add_sep\n");
  const std::string shiftJis =
      "LOCPATH=" + ShellQuote(dir / "locales") +
      " LC_ALL=ja_JP.SHIFT_JIS LSAN_OPTIONS=suppressions=" + ShellQuote(dir / "leaks.supp");
  const std::string japanese = "\x93\xFA\x96\x7B\x8C\xEA.txt";
  const std::string inFolder =
      "\x83\x66\x83\x42\x83\x8C\x83\x4E\x83\x67\x83\x8A/\x83\x74\x83\x40\x83\x43\x83\x8B.txt";

  MakeNamedTree(dir / "tree");
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path()) + " && python3 -c " +
                       ShellQuote(kPythonScript) + " all.zip")
                .exitCode,
            0);
  // The listing shows what the code page holds and names the rest.
  ZefRun run = RunZef(dir, "list all.zip", "", shiftJis);
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> listed = Sorted(ListedNames(run.out));
  EXPECT_EQ(listed, Sorted({japanese, inFolder, inFolder.substr(0, inFolder.find('/') + 1)}));
  // (in Japanese, as the locale asks)
  EXPECT_NE(run.err.find("'caf?.txt'"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("'?smile.txt'"), std::string::npos) << run.err;

  // Extraction writes Shift_JIS names, and finds entries by them.
  MakeDirs(dir / "jp");
  WriteFile(dir / ("jp/" + std::string(kJapanese)), "japanese");
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path()) + " && python3 -c " +
                       ShellQuote(kPythonScript) + " jp.zip jp")
                .exitCode,
            0);
  run = RunZef(dir, "extract -d out jp.zip", "", shiftJis);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / ("out/" + japanese)), "japanese");
  run = RunZef(dir, "extract -d named all.zip " + ShellQuote(japanese) + " " + ShellQuote(inFolder),
               "", shiftJis);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / ("named/" + japanese)), "japanese");
  EXPECT_EQ(ReadFile(dir / ("named/" + inFolder)), "in a folder");
  // An entry whose name has no form in the code page is not written.
  run = RunZef(dir, "extract -d emoji all.zip", "", shiftJis);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.find("'caf?.txt'") != std::string::npos ||
              run.err.find("'?smile.txt'") != std::string::npos)
      << run.err;
}

// Under Shift_JIS, 表 (0x95 0x5C) and ソ (0x83 0x5C) end in the code of
// '\\': patterns match them as characters, and a folder so named holds
// what is extracted into it.
TEST(ZefNamesTest, UnderShiftJisPatternsAndFoldersTakeWholeCharacters) {
  TempDir dir;
  MakeDirs(dir / "locales");
  if (!MakeShiftJisLocale(dir)) GTEST_SKIP() << "cannot make the ja_JP.SHIFT_JIS locale";
  WriteFile(dir / "leaks.supp", "leak:__argz_add_sep\n");
  const std::string shiftJis =
      "LOCPATH=" + ShellQuote(dir / "locales") +
      " LC_ALL=ja_JP.SHIFT_JIS LSAN_OPTIONS=suppressions=" + ShellQuote(dir / "leaks.supp");
  const std::string table = "\x95\x5C";
  const std::string so = "\x83\x5C";
  MakeDirs(dir / ("tree/" + table));
  WriteFile(dir / ("tree/" + table + "/a.txt"), "in table");
  WriteFile(dir / "tree/b.txt", "plain");
  ZefRun run = RunZef(dir, "create -q sj.zip tree", "", shiftJis);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // Left out: the folder and what is in it.
  run = RunZef(dir, "create -q ex.zip tree -x " + ShellQuote("*" + table + "*"), "", shiftJis);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  run = RunZef(dir, "list ex.zip", "", shiftJis);
  EXPECT_EQ(Sorted(ListedNames(run.out)), Sorted({"tree/", "tree/b.txt"}));

  // Selected: what is in the folder.
  run = RunZef(dir, "extract -q -d sel sj.zip " + ShellQuote("tree/" + table + "/*"), "", shiftJis);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / ("sel/tree/" + table + "/a.txt")), "in table");
  EXPECT_FALSE(PathExists(dir / "sel/tree/b.txt"));

  // Extracted into ソ, not beside it as "ソtree".
  run = RunZef(dir, "extract -q -d " + ShellQuote(so) + " sj.zip", "", shiftJis);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / (so + "/tree/" + table + "/a.txt")), "in table");
  EXPECT_EQ(ReadFile(dir / (so + "/tree/b.txt")), "plain");
  EXPECT_FALSE(PathExists(dir / (so + "tree")));
}

// An archive made on Windows in code page 932 has names without the UTF-8
// flag whose trail bytes are 0x5C. Under a UTF-8 locale, -O CP932 gives
// them back whole to extract, list, test and cat; without it they are the
// stored bytes, split into bogus folders.
TEST(ZefNamesTest, DashOReadsNamesInTheCharacterSetTheyWereWrittenIn) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  // Python flags every name beyond ASCII as UTF-8: the names are written
  // as ASCII place holders of the same length, then put in place.
  const char kScript[] =
      "names = ['\\u30bd\\u30d5\\u30c8/\\u8868.txt', '\\u80fd\\u529b.txt']\n"
      "import zipfile\n"
      "holders = [('N%d' % i).ljust(len(n.encode('cp932')), 'x') for i, n in enumerate(names)]\n"
      "with zipfile.ZipFile('sjis.zip', 'w') as z:\n"
      "    for i, holder in enumerate(holders):\n"
      "        z.writestr(holder, 'data %d' % i)\n"
      "data = open('sjis.zip', 'rb').read()\n"
      "for n, holder in zip(names, holders):\n"
      "    data = data.replace(holder.encode(), n.encode('cp932'))\n"
      "open('sjis.zip', 'wb').write(data)\n";
  ASSERT_EQ(RunPython(dir, kScript).exitCode, 0);
  const std::string utf8 = "LC_ALL=C.UTF-8";
  const std::string file =
      "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88/\xE8\xA1\xA8.txt";  // ソフト/表.txt
  const std::string other = "\xE8\x83\xBD\xE5\x8A\x9B.txt";     // 能力.txt

  ZefRun run = RunZef(dir, "extract -O CP932 -d out sjis.zip", "", utf8);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Tree(dir / "out"),
            (std::map<std::string, std::string>{
                {file.substr(0, file.find('/')), "d"}, {file, "fdata 0"}, {other, "fdata 1"}}));
  run = RunZef(dir, "list -OCP932 sjis.zip", "", utf8);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Sorted(ListedNames(run.out)), Sorted({file, other}));
  run = RunZef(dir, "cat -O SHIFT_JIS sjis.zip " + ShellQuote(file), "", utf8);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "data 0");
  run = RunZef(dir, "test -O CP932 sjis.zip " + ShellQuote(other), "", utf8);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  run = RunZef(dir, "extract -O CP932 -d one sjis.zip " + ShellQuote(other), "", utf8);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / ("one/" + other)), "data 1");

  // Without -O the 0x5C trail bytes of ソ and 表 split the names.
  run = RunZef(dir, "extract -d raw sjis.zip", "", utf8);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "raw/\x83"));

  run = RunZef(dir, "list -O NO-SUCH-SET sjis.zip", "", utf8);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zef: cannot read names in 'NO-SUCH-SET': unknown character set\n");
  EXPECT_EQ(RunZef(dir, "list -O", "", utf8).exitCode, 2);
}

#ifndef _WIN32  // TZ rules and utimensat
TEST(ZefNamesTest, UtcTimesOfInfoZipAnd7ZipComeBackExactAcrossSummerTime) {
  if (!HaveProgram("zip")) GTEST_SKIP() << "zip is not installed";
  TempDir dir;
  // Central European time, by rule, so that no time zone data is needed.
  const std::string zone = "TZ=" + ShellQuote("CET-1CEST,M3.5.0,M10.5.0/3");
  // Odd seconds, which the DOS time cannot hold, and a fraction, which the
  // NTFS block of 7-Zip holds to 100 ns (the extended timestamp has none).
  const long fraction = 123456700;
  const std::map<std::string, time_t> stamps = {
      {"winter.txt", 1705320001},  // 2024-01-15 12:00:01 UTC
      {"summer.txt", 1721044801},  // 2024-07-15 12:00:01 UTC
  };
  MakeDirs(dir / "tree");
  for (const auto& [file, stamp] : stamps) {
    WriteFile(dir / ("tree/" + file), file);
    const timespec times[2] = {{stamp, fraction}, {stamp, fraction}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / ("tree/" + file)).c_str(), times, 0), 0);
  }
  std::map<std::string, long> archives = {{"infozip.zip", 0}};
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir / "tree") + " && " + zone +
                       " zip -q ../infozip.zip winter.txt summer.txt")
                .exitCode,
            0);
  if (HaveProgram("7z")) {
    ASSERT_EQ(RunCommand("cd " + ShellQuote(dir / "tree") + " && " + zone +
                         " 7z a -tzip ../7zip.zip winter.txt summer.txt >/dev/null")
                  .exitCode,
              0);
    archives["7zip.zip"] = fraction;
  }

  for (const auto& [archive, nanoseconds] : archives) {
    SCOPED_TRACE(archive);
    const ZefRun run = RunZef(dir, "extract -d out-" + archive + " " + archive, "", zone);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& [file, stamp] : stamps) {
      struct stat info;
      ASSERT_EQ(stat((dir / ("out-" + archive + "/" + file)).c_str(), &info), 0) << file;
      EXPECT_EQ(info.st_mtim.tv_sec, stamp) << file;
      EXPECT_EQ(info.st_mtim.tv_nsec, nanoseconds) << file;
    }
  }
}
#endif

}  // namespace
}  // namespace zef::test
