// zef end to end: the built tool run in temporary folders against archives
// it made itself and archives made by Info-ZIP zip and Python's zipfile.
// These run on Windows too (zef.exe under Wine): a case that needs POSIX
// calls or a shell sits inside #ifndef _WIN32, with its reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <csignal>
#include <ctime>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "support/zip_peers.h"
#include "tools/zef_run.h"

namespace {

using zef::test::CommandResult;
using zef::test::HaveProgram;
using zef::test::ListedNames;
using zef::test::ListingRows;
using zef::test::MakeDirs;
using zef::test::PathExists;
using zef::test::ReadFile;
using zef::test::RunCommand;
using zef::test::RunPython;
using zef::test::RunZef;
using zef::test::ShellQuote;
using zef::test::TempDir;
using zef::test::Tree;
using zef::test::WriteFile;
using zef::test::ZefRun;

// Gives 300 rounds of 256 bytes, 76,800 in all. Since 7 is odd, b * 7 takes each value modulo 256
// once in a round, and round shifts the start: round 0 begins 0, 7, 14 and round 1 begins 1, 8,
// 15. The first byte is a zero, so code that treats the data as a C string loses it at once.
std::string AllBytes() {
  std::string bytes;
  for (int round = 0; round < 300; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b * 7 + round) & 0xFF);
  }
  return bytes;
}

// A small tree with the usual shapes: nested folders, an empty folder, an
// empty file, a binary file with zero bytes in it, compressible text.
void MakeSampleTree(const std::string& root) {
  // The two calls leave four folders (docs, docs/deep, docs/deep/er and empty), and four files
  // follow. With root itself that makes nine entries, the number several tests count on, so
  // another file or folder here changes them too.
  MakeDirs(root + "/docs/deep/er");
  MakeDirs(root + "/empty");
  WriteFile(root + "/readme.txt", "Hello, zef.\n");
  WriteFile(root + "/docs/guide.md", std::string(5000, 'g') + "\nend\n");
  WriteFile(root + "/docs/deep/er/blob.bin", AllBytes());
  WriteFile(root + "/docs/deep/nothing", "");
}

// Compared byte for byte against the start of a listing. The name column begins at offset 30,
// where ListedNames cuts each row, so the two have to change together.
const char kListingHeader[] =
    "  Length      Date    Time    Name\n"
    "---------  ---------- -----   ----\n";

TEST(ZefToolTest, CreateListExtractGivesTheTreeBack) {
  TempDir dir;
  MakeSampleTree(dir / "tree");

  ZefRun run = RunZef(dir, "create t.zef tree");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no progress when standard error is not a terminal
  EXPECT_EQ(run.out, "");

  run = RunZef(dir, "list t.zef");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.compare(0, 16, "Archive:  t.zef\n"), 0) << run.out;
  // "Archive:  t.zef" and its newline are 16 characters, so the header starts at offset 16. sizeof
  // counts the literal's closing zero as well, which the minus one leaves out.
  EXPECT_EQ(run.out.compare(16, sizeof kListingHeader - 1, kListingHeader), 0) << run.out;
  // The names are compared unsorted, so the order is part of the check: a folder comes before its
  // contents, and neighbours go by name, as with er/ before nothing and deep/ before guide.md.
  EXPECT_EQ(
      ListedNames(run.out),
      (std::vector<std::string>{"tree/", "tree/docs/", "tree/docs/deep/", "tree/docs/deep/er/",
                                "tree/docs/deep/er/blob.bin", "tree/docs/deep/nothing",
                                "tree/docs/guide.md", "tree/empty/", "tree/readme.txt"}));

  run = RunZef(dir, "extract -d out t.zef");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The stored names begin with tree/, so the copy lies below out/tree. Tree compares names, kinds
  // and bytes, the empty folder included, but neither modes nor times.
  EXPECT_EQ(Tree(dir / "out/tree"), Tree(dir / "tree"));
}

// More files than one batch holds: the archive is built by several calls
// of the writer and still holds every entry once, in order.
TEST(ZefToolTest, ManyFilesAreAddedInSeveralBatches) {
  TempDir dir;
  // Filled in the order the listing must have, with each folder ahead of its files. It ends up
  // with 1 + 2 + 180 = 183 names.
  std::vector<std::string> expected = {"many/"};
  for (const char* folder : {"a", "b"}) {
    MakeDirs(dir / ("many/" + std::string(folder)));
    expected.push_back("many/" + std::string(folder) + "/");
    // The numbers 100 to 189 all have three digits, so their order as text is their order as
    // numbers and expected needs no sorting.
    for (int i = 100; i < 190; ++i) {
      const std::string name = "many/" + std::string(folder) + "/f" + std::to_string(i);
      // The contents start with the file's own name and go on for i more bytes, so data that ended
      // up under a neighbour's name would show in the Tree comparison.
      WriteFile(dir / name, name + std::string(static_cast<size_t>(i), 'x'));
      expected.push_back(name);
    }
  }

  ZefRun run = RunZef(dir, "create m.zef many");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = RunZef(dir, "list m.zef");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ListedNames(run.out), expected);
  run = RunZef(dir, "extract -d out m.zef");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Tree(dir / "out/many"), Tree(dir / "many"));
}

TEST(ZefToolTest, Zip64ArchivesOfPythonAndInfoZipExtractListAndCat) {
  if (!HaveProgram("python3") || !HaveProgram("zip")) GTEST_SKIP() << "python3 and zip needed";
  TempDir dir;
  MakeDirs(dir / "tree/sub");
  WriteFile(dir / "tree/a.txt", std::string(3000, 'a'));
  WriteFile(dir / "tree/sub/b.bin", AllBytes());
  // Python: ZIP64 blocks in the local headers, and a ZIP64 end record
  // because of the 70,000 entries; Info-ZIP -fz: ZIP64 blocks everywhere.
  const CommandResult python = RunPython(dir, R"(
import zipfile
with zipfile.ZipFile('python.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for name in ('tree/a.txt', 'tree/sub/b.bin'):
        with open(name, 'rb') as f, z.open(name, 'w', force_zip64=True) as out:
            out.write(f.read())
    for i in range(70000):
        z.writestr('n/%05d' % i, b'')
)");
  ASSERT_EQ(python.exitCode, 0) << python.output;
  // -X leaves out the extra blocks for file times and owners, so the ZIP64 blocks that -fz forces
  // do not have those beside them.
  const CommandResult infoZip =
      RunCommand("cd " + ShellQuote(dir.path()) + " && zip -q -r -X -fz infozip.zip tree");
  ASSERT_EQ(infoZip.exitCode, 0) << infoZip.output;

  for (const std::string archive : {"python.zip", "infozip.zip"}) {
    SCOPED_TRACE(archive);
    // Two entries are named, so the 70,000 empty ones in python.zip have to be searched but are
    // not written to disk.
    ZefRun run =
        RunZef(dir, "extract -d out-" + archive + " " + archive + " tree/a.txt tree/sub/b.bin");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / ("out-" + archive + "/tree/a.txt")), std::string(3000, 'a'));
    EXPECT_EQ(ReadFile(dir / ("out-" + archive + "/tree/sub/b.bin")), AllBytes());
    run = RunZef(dir, "cat " + archive + " tree/sub/b.bin");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, AllBytes());
    run = RunZef(dir, "list " + archive);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> names = ListedNames(run.out);
    EXPECT_NE(std::find(names.begin(), names.end(), "tree/sub/b.bin"), names.end());
    // python.zip has the two files and the 70,000 written names but no folder entries, which makes
    // 70,002. zip -r adds tree/ and tree/sub/ to the two files, which makes 4.
    EXPECT_EQ(names.size(), archive == "python.zip" ? 70002u : 4u);
  }
}

TEST(ZefToolTest, SeventyThousandFilesGoIntoOneArchive) {
  ZEF_SKIP_ON_WINDOWS("70,000 files take a minute under Wine; the count is the same there");
  // Past 65,535 entries the archive takes a ZIP64 end record.
  TempDir dir;
  for (int folder = 0; folder < 70; ++folder) {
    const std::string path = "many/d" + std::to_string(folder);
    MakeDirs(dir / path);
    for (int i = 0; i < 1000; ++i) WriteFile(dir / (path + "/f" + std::to_string(i)), "");
  }
  ZefRun run = RunZef(dir, "create -q -0 m.zef many");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = RunZef(dir, "list m.zef");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ListedNames(run.out).size(), 1u + 70 + 70000) << "many/, the folders, the files";
  run = RunZef(dir, "cat m.zef many/d69/f999");
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

#ifndef _WIN32  // symbolic links made with symlink
TEST(ZefToolTest, LinksComeBackAsWhatTheyPointTo) {
  TempDir dir;
  MakeDirs(dir / "tree/sub");
  MakeDirs(dir / "elsewhere");
  WriteFile(dir / "tree/file", "data");
  WriteFile(dir / "elsewhere/x", "outside");
  ASSERT_EQ(symlink("file", (dir / "tree/link").c_str()), 0);
  ASSERT_EQ(symlink("../elsewhere", (dir / "tree/folder-link").c_str()), 0);
  ASSERT_EQ(symlink("..", (dir / "tree/sub/up").c_str()), 0);

  // The link back up is left out, and the build says so.
  ZefRun run = RunZef(dir, "create t.zef tree");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "zef: 'tree/sub/up' left out: a link to a folder above it\n"
            "zef: 1 file left out\n");
  ASSERT_EQ(RunZef(dir, "extract -d out t.zef").exitCode, 0);
  EXPECT_EQ(Tree(dir / "out/tree"),
            (std::map<std::string, std::string>{{"file", "fdata"},
                                                {"folder-link", "d"},
                                                {"folder-link/x", "foutside"},
                                                {"link", "fdata"},
                                                {"sub", "d"}}));
  struct stat info;
  ASSERT_EQ(lstat((dir / "out/tree/link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}
#endif

#ifndef _WIN32  // Unix modes and utimensat
TEST(ZefToolTest, FilesComeBackWithTheirModesAndTimes) {
  TempDir dir;
  MakeDirs(dir / "tree/bin");
  WriteFile(dir / "tree/bin/run.sh", "#!/bin/sh\n");
  WriteFile(dir / "tree/notes.txt", "notes");
  ASSERT_EQ(chmod((dir / "tree/bin/run.sh").c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "tree/notes.txt").c_str(), 0644), 0);
  // An odd second: the DOS time keeps two seconds, the UTC time zef also
  // stores keeps the second.
  const time_t stamp = 1589710831;  // 2020-05-17 10:20:31 UTC
  for (const char* file : {"tree/bin/run.sh", "tree/notes.txt"}) {
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / file).c_str(), times, 0), 0);
  }

  ASSERT_EQ(RunZef(dir, "create t.zef tree").exitCode, 0);
  ASSERT_EQ(RunZef(dir, "extract -d out t.zef").exitCode, 0);
  const struct {
    const char* file;
    mode_t mode;
  } cases[] = {{"out/tree/bin/run.sh", 0755}, {"out/tree/notes.txt", 0644}};
  for (const auto& c : cases) {
    struct stat info;
    ASSERT_EQ(stat((dir / c.file).c_str(), &info), 0) << c.file;
    EXPECT_EQ(info.st_mode & 07777, c.mode) << c.file;
    EXPECT_EQ(info.st_mtime, stamp) << c.file;
  }
}
#endif

TEST(ZefToolTest, CatSaysWhyItCannotReadAnEntry) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  // A real bzip2 entry (method 12), and one marked encrypted (flag bit 0).
  const CommandResult made = RunPython(dir, R"(
import zipfile
with zipfile.ZipFile('odd.zip', 'w') as z:
    z.writestr('plain.txt', 'plain')
    z.writestr(zipfile.ZipInfo('bz.txt'), 'bzip2 data', compress_type=zipfile.ZIP_BZIP2)
    z.writestr('secret.txt', 'ciphertext')
# zipfile writes its own flags: bit 0 is set in both headers afterwards.
data = bytearray(open('odd.zip', 'rb').read())
for signature, name_at, flags_at in ((b'PK\x03\x04', 30, 6), (b'PK\x01\x02', 46, 8)):
    start = data.find(signature)
    while start >= 0:
        if data[start + name_at:start + name_at + 10] == b'secret.txt':
            data[start + flags_at] |= 1
        start = data.find(signature, start + 1)
open('odd.zip', 'wb').write(data)
)");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const char* const bz = "zef: odd.zip: 'bz.txt' uses compression method 12; not supported\n";
  const char* const secret = "zef: odd.zip: 'secret.txt' is encrypted; not supported\n";
  // zef extract and zef test say the same (zef_entries_test); zef cat too.
  for (const auto& [entry, line] :
       {std::make_pair("bz.txt", bz), std::make_pair("secret.txt", secret)}) {
    const ZefRun cat = RunZef(dir, std::string("cat odd.zip ") + entry);
    EXPECT_EQ(cat.exitCode, 1) << entry;
    EXPECT_EQ(cat.out, "") << entry;
    EXPECT_EQ(cat.err, line) << entry;
  }
}

#ifndef _WIN32  // symbolic links made with symlink
TEST(ZefToolTest, SymlinksAreStoredAsLinksWithY) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  MakeDirs(dir / "tree/bin");
  WriteFile(dir / "tree/bin/tool", "tool");
  ASSERT_EQ(symlink("bin/tool", (dir / "tree/tool-link").c_str()), 0);
  ASSERT_EQ(symlink("bin", (dir / "tree/bin-link").c_str()), 0);
  for (const char* option : {"-y", "--symlinks"}) {
    const ZefRun made = RunZef(dir, std::string("create ") + option + " y.zef tree");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // What zip -y stores: the target as the data, a link's mode.
    const zef::test::CommandResult listed = zef::test::RunPython(dir, R"(
import zipfile
for info in sorted(zipfile.ZipFile('y.zef').infolist(), key=lambda i: i.filename):
    print(info.filename, oct(info.external_attr >> 16), zipfile.ZipFile('y.zef').read(info))
)");
    EXPECT_EQ(listed.output,
              "tree/ 0o40755 b''\n"
              "tree/bin-link 0o120777 b'bin'\n"
              "tree/bin/ 0o40755 b''\n"
              "tree/bin/tool 0o100644 b'tool'\n"
              "tree/tool-link 0o120777 b'bin/tool'\n")
        << option;
  }
  // A link older than the DOS calendar gets its first day, as files do (not
  // a year the date field cannot hold).
  ASSERT_EQ(
      RunCommand("touch -h -d '1970-01-02 12:00' " + ShellQuote(dir / "tree/tool-link")).exitCode,
      0);
  ASSERT_EQ(RunZef(dir, "create -y old.zef tree").exitCode, 0);
  EXPECT_EQ(zef::test::RunPython(dir, R"(
import zipfile
print(zipfile.ZipFile('old.zef').getinfo('tree/tool-link').date_time)
)")
                .output,
            "(1980, 1, 1, 0, 0, 0)\n");
  // And they come back as links.
  const ZefRun extracted = RunZef(dir, "extract -d out y.zef");
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(std::filesystem::read_symlink(dir / "out/tree/tool-link").string(), "bin/tool");
  EXPECT_EQ(std::filesystem::read_symlink(dir / "out/tree/bin-link").string(), "bin");
  EXPECT_EQ(ReadFile(dir / "out/tree/tool-link"), "tool");
}
#endif

TEST(ZefToolTest, ArchivesPassThePeersAndNameEntriesLikeZipR) {
  TempDir dir;
  MakeSampleTree(dir / "tree");
  WriteFile(dir / "top.txt", "top");

  const std::vector<std::string> entries = {"top.txt",
                                            "tree/",
                                            "tree/docs/",
                                            "tree/docs/deep/",
                                            "tree/docs/deep/er/",
                                            "tree/docs/deep/er/blob.bin",
                                            "tree/docs/deep/nothing",
                                            "tree/docs/guide.md",
                                            "tree/empty/",
                                            "tree/readme.txt"};
  for (const char* level : {"-0", "-1", "-6", "-9"}) {
    const std::string archive = std::string("t") + level + ".zef";
    const ZefRun made =
        RunZef(dir, "create " + std::string(level) + " " + archive + " ./tree top.txt");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(zef::test::CheckWithPeers(dir / archive, entries), "") << level;
  }
#ifdef _WIN32
  return;  // the names zip -r gives are for the Linux run
#endif
  if (!HaveProgram("zip") || !HaveProgram("unzip")) GTEST_SKIP() << "zip/unzip not installed";
  ASSERT_EQ(RunZef(dir, "create t.zef ./tree top.txt").exitCode, 0);
  // The same names as zip -r gives, folders included.
  const auto names = [&](const std::string& archive) {
    return RunCommand("cd " + ShellQuote(dir.path()) + " && unzip -Z1 " + archive + " | sort")
        .output;
  };
  ASSERT_EQ(
      RunCommand("cd " + ShellQuote(dir.path()) + " && zip -qr ref.zip ./tree top.txt").exitCode,
      0);
  EXPECT_EQ(names("t.zef"), names("ref.zip"));
}

TEST(ZefToolTest, TheDefaultLevelIsSixAndZeroStores) {
  TempDir dir;
  MakeSampleTree(dir / "tree");
  for (const char* args : {"create d.zef tree", "create -6 six.zef tree", "create -1 one.zef tree",
                           "create -0 zero.zef tree"}) {
    ASSERT_EQ(RunZef(dir, args).exitCode, 0) << args;
  }
  // The same files at the same level give the same bytes.
  EXPECT_EQ(ReadFile(dir / "d.zef"), ReadFile(dir / "six.zef"));
  // If the level option were ignored, the comparison above would hold as well. That -1 gives other
  // bytes than the default shows that the option has an effect on the data.
  EXPECT_NE(ReadFile(dir / "d.zef"), ReadFile(dir / "one.zef"));

  const ZefRun listed = RunZef(dir, "list -v zero.zef");
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  // ListingRows goes by the lines of dashes and not by columns, so it also works on the wider rows
  // of -v. Folder rows are included, and they too must say Stored.
  for (const std::string& row : ListingRows(listed.out)) {
    EXPECT_NE(row.find("  Stored "), std::string::npos) << row;
  }
}

TEST(ZefToolTest, ReadsArchivesMadeByInfoZipAndPython) {
  if (!HaveProgram("zip") || !HaveProgram("python3")) GTEST_SKIP() << "zip/python3 missing";
  TempDir dir;
  MakeSampleTree(dir / "tree");
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path()) + " && zip -qr infozip.zip tree").exitCode,
            0);
  // The write of top adds an entry for the folder itself, so the archive has the same nine entries
  // as one from zip -r. blob.bin is deflated and the rest is stored, which puts both methods into
  // one archive.
  const CommandResult made =
      RunPython(dir,
                "import os, zipfile\n"
                "with zipfile.ZipFile('python.zip', 'w') as z:\n"
                "    for top, dirs, files in os.walk('tree'):\n"
                "        dirs.sort()\n"
                "        z.write(top, compress_type=zipfile.ZIP_STORED)\n"
                "        for f in sorted(files):\n"
                "            p = os.path.join(top, f)\n"
                "            z.write(p, compress_type=zipfile.ZIP_DEFLATED if f.endswith('.bin')\n"
                "                    else zipfile.ZIP_STORED)\n");
  ASSERT_EQ(made.exitCode, 0) << made.output;

  for (const std::string archive : {"infozip.zip", "python.zip"}) {
    SCOPED_TRACE(archive);
    ZefRun run = RunZef(dir, "list " + archive);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Nine rows are tree/, the four folders below it and the four files.
    EXPECT_EQ(ListingRows(run.out).size(), 9u) << run.out;

    run = RunZef(dir, "extract -d out-" + archive + " " + archive);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Tree(dir / ("out-" + archive + "/tree")), Tree(dir / "tree"));

    run = RunZef(dir, "cat " + archive + " tree/docs/deep/er/blob.bin");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, AllBytes());
  }
}

TEST(ZefToolTest, CatWritesTheEntryExactly) {
  TempDir dir;
  MakeSampleTree(dir / "tree");
  // 70,000 bytes are more than 64 KiB, and each one is a zero. Output that stopped at a C string's
  // end or after one buffer of that size would come out short.
  WriteFile(dir / "tree/zeros", std::string(70000, '\0'));
  ASSERT_EQ(RunZef(dir, "create -q t.zef tree").exitCode, 0);

  // bytes is a std::string and not a char pointer because two of the cases contain zero bytes and
  // need a length of their own.
  const struct {
    const char* entry;
    std::string bytes;
  } cases[] = {
      {"tree/docs/deep/er/blob.bin", AllBytes()},
      {"tree/zeros", std::string(70000, '\0')},
      {"tree/docs/deep/nothing", ""},
      {"tree/readme.txt", "Hello, zef.\n"},
      {"TREE/README.TXT", "Hello, zef.\n"},  // names are looked up without regard to case
  };
  for (const auto& c : cases) {
    const ZefRun run = RunZef(dir, std::string("cat t.zef ") + c.entry);
    EXPECT_EQ(run.exitCode, 0) << c.entry << ": " << run.err;
    EXPECT_EQ(run.out, c.bytes) << c.entry;
    EXPECT_EQ(run.err, "") << c.entry;
  }

  // A name that is not found gives exit code 1 and a message naming both archive and entry, while
  // standard output stays empty; it must not look like an entry of length zero, such as
  // tree/docs/deep/nothing above.
  const ZefRun missing = RunZef(dir, "cat t.zef tree/absent");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "zef: t.zef: 'tree/absent': no such entry\n");
}

// Names that the listing shows alike but the lookup tells apart (a zero
// byte inside a stored name, or letters in another case), and names that
// extraction refuses: cat writes the entry the lookup finds, whole.
TEST(ZefToolTest, CatWritesTheEntryTheLookupFinds) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  // zipfile cuts a name at a zero byte, so the script writes abcXhidden and swaps the X for a zero
  // in the finished file. Both forms are ten bytes long, so the lengths and offsets in the headers
  // stay right, and replace changes the local and the central header alike.
  const CommandResult made =
      RunPython(dir,
                "import zipfile\n"
                "with zipfile.ZipFile('two.zip', 'w') as z:\n"
                "    for top in ('', '../'):\n"
                "        z.writestr(top + 'abcXhidden', b'h' * 100000)\n"
                "        z.writestr(top + 'abc', b'abc')\n"
                "        z.writestr(top + 'same', b'1')\n"
                "        z.writestr(top + 'SAME', b'22')\n"
                "    z.writestr('/abs/x', b'absolute')\n"
                "data = open('two.zip', 'rb').read().replace(b'abcXhidden', b'abc\\0hidden')\n"
                "open('two.zip', 'wb').write(data)\n");
  ASSERT_EQ(made.exitCode, 0) << made.output;

  // The entry with the zero byte is stored ahead of abc, so a lookup that compared names only up
  // to the zero would find it first and give 100,000 times h. For Same neither spelling fits
  // exactly, and the earlier entry, same, wins.
  const struct {
    const char* entry;
    const char* bytes;
  } cases[] = {
      {"abc", "abc"},          // not the longer name the listing cuts at its zero byte
      {"same", "1"},           // each name its own entry, stored exactly so
      {"SAME", "22"},          // (made on a system where both are files)
      {"Same", "1"},           // otherwise the first that differs in case only
      {"/abs/x", "absolute"},  // names extraction refuses
      {"../abc", "abc"},      {"../same", "1"},
  };
  for (const auto& c : cases) {
    const ZefRun run = RunZef(dir, std::string("cat two.zip ") + c.entry);
    EXPECT_EQ(run.exitCode, 0) << c.entry << ": " << run.err;
    EXPECT_EQ(run.out, c.bytes) << c.entry;
    EXPECT_EQ(run.err, "") << c.entry;
  }
  EXPECT_FALSE(PathExists(dir / "abc")) << "cat writes no file";
}

TEST(ZefToolTest, ExtractNamedEntriesAndJunkPaths) {
  TempDir dir;
  MakeSampleTree(dir / "tree");
  ASSERT_EQ(RunZef(dir, "create t.zef tree").exitCode, 0);

  ZefRun run = RunZef(dir, "extract -d some t.zef tree/readme.txt tree/docs/guide.md");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The folders tree and tree/docs were not asked for but are made as parents of the named files.
  // docs/deep and empty must not appear.
  EXPECT_EQ(Tree(dir / "some"),
            (std::map<std::string, std::string>{
                {"tree", "d"},
                {"tree/docs", "d"},
                {"tree/docs/guide.md", "f" + ReadFile(dir / "tree/docs/guide.md")},
                {"tree/readme.txt", "fHello, zef.\n"}}));

  run = RunZef(dir, "extract --junk-paths -d flat t.zef");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto flat = Tree(dir / "flat");
  // Without their paths the entries leave the four files side by side: blob.bin, guide.md, nothing
  // and readme.txt. A fifth item would be a folder that was made all the same.
  EXPECT_EQ(flat.size(), 4u);
  EXPECT_EQ(flat.at("blob.bin"), "f" + AllBytes());
  EXPECT_EQ(flat.at("readme.txt"), "fHello, zef.\n");

  // One missing entry fails the command; the others are still extracted.
  run = RunZef(dir, "extract -d part t.zef tree/nope tree/readme.txt");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("zef: t.zef: 'tree/nope': no such entry\n"), std::string::npos) << run.err;
  // The 12 bytes are those of readme.txt, "Hello, zef." and its newline. The failed entry is
  // counted apart and adds nothing to the size.
  EXPECT_EQ(run.out, "t.zef: 1 entry extracted (12 B), 1 failed\n");
  EXPECT_TRUE(PathExists(dir / "part/tree/readme.txt"));
}

// The system error's code line comes on the library's output channel; it
// belongs with its message on standard error.
TEST(ZefToolTest, AFolderThatCannotBeMadeIsReportedOnStandardError) {
  ZEF_SKIP_ON_WINDOWS("the system's text and code are Linux's");
  TempDir dir;
  MakeDirs(dir / "a/b");
  WriteFile(dir / "a/b/c.txt", "c");
  ASSERT_EQ(RunZef(dir, "create t.zef a/b/c.txt").exitCode, 0);
  MakeDirs(dir / "out");
  WriteFile(dir / "out/a", "a file where a folder should be");

  const ZefRun run = RunZef(dir, "extract -d out t.zef");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "t.zef: 0 entries extracted (0 B), 1 failed\n");
  // Each catalog message on one line of its own, the system's reason with
  // its code on one line too.
  EXPECT_EQ(run.err,
            "zef: Failed to create a directory required to extract the ZEF file. Please make sure "
            "that you have appropriate permissions and re-run the application.\n"
            "zef: System error text: 'Not a directory' (Code: 20)\n"
            "zef: Error opening 'out/a/b'\n"
            "zef: t.zef: 'a/b/c.txt': cannot write the file (Not a directory)\n");
}

#ifndef _WIN32  // tmpfs mounts as root
// A file system that takes nothing, and one that is full: each message one
// line behind "zef:", and the system's own words for the reason.
TEST(ZefToolTest, WriteFailuresSayTheSystemsReason) {
  if (geteuid() != 0 || !HaveProgram("mount")) GTEST_SKIP() << "needs root to mount a tmpfs";
  TempDir dir;
  MakeDirs(dir / "src/sub");
  WriteFile(dir / "src/sub/f.txt", "f");
  WriteFile(dir / "src/big", AllBytes() + AllBytes() + AllBytes());
  ASSERT_EQ(RunZef(dir, "create -0 t.zef src/sub/f.txt src/big").exitCode, 0);
  MakeDirs(dir / "ro");
  MakeDirs(dir / "full");
  struct Mounted {
    std::string path;
    bool ok;
    Mounted(const std::string& where, const std::string& options)
        : path(where),
          ok(RunCommand("mount -t tmpfs -o " + options + " tmpfs " + ShellQuote(where)).exitCode ==
             0) {}
    ~Mounted() {
      if (ok) RunCommand("umount " + ShellQuote(path));
    }
  };
  const Mounted ro(dir / "ro", "size=64k,ro");
  const Mounted full(dir / "full", "size=16k");
  if (!ro.ok || !full.ok) GTEST_SKIP() << "tmpfs cannot be mounted here";

  ZefRun run = RunZef(dir, "extract -d ro t.zef src/sub/f.txt");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "zef: Failed to create a directory required to extract the ZEF file. Please make sure "
            "that you have appropriate permissions and re-run the application.\n"
            "zef: System error text: 'Read-only file system' (Code: 30)\n"
            "zef: Error opening 'ro/src/sub'\n"
            "zef: t.zef: 'src/sub/f.txt': cannot write the file (Read-only file system)\n");
  run = RunZef(dir, "extract -d full t.zef src/big");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "zef: Error in writing extracted file\n"
            "zef: t.zef: 'src/big': cannot write the file (No space left on device)\n");
}
#endif

// Damaged data and links that would lead out: one line for the library's
// message, one for the reason, and a refused link says why it was refused.
TEST(ZefToolTest, RefusedLinksAndBadDataSayExactlyWhy) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  const CommandResult made = RunPython(dir, R"(
import zipfile
with zipfile.ZipFile('bad.zip', 'w') as z:
    z.writestr('a.txt', 'hello world' * 10)
    for name, target in (('abs', '/etc/passwd'), ('lib/up', '../../x'), ('empty', '')):
        link = zipfile.ZipInfo(name)
        link.create_system = 3
        link.external_attr = 0o120777 << 16
        z.writestr(link, target)
data = bytearray(open('bad.zip', 'rb').read())
data[data.index(b'hello world')] = ord('j')
open('bad.zip', 'wb').write(data)
)");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const ZefRun run = RunZef(dir, "extract -d out bad.zip");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "zef: Error with zipfile in CloseCurrentFile\n"
            "zef: bad.zip: 'a.txt': CRC mismatch\n"
            "zef: bad.zip: 'abs': link refused: its target '/etc/passwd' is absolute\n"
            "zef: bad.zip: 'lib/up': link refused: its target '../../x' leads outside the target "
            "folder\n"
            "zef: bad.zip: 'empty': link refused: its target is empty\n");
  EXPECT_FALSE(PathExists(dir / "out/abs"));
  EXPECT_FALSE(PathExists(dir / "out/lib"));
}

TEST(ZefToolTest, ExtractMakesItsFolderChainOrSaysWhy) {
  TempDir dir;
  WriteFile(dir / "c.txt", "c");
  ASSERT_EQ(RunZef(dir, "create t.zef c.txt").exitCode, 0);
  ZefRun run = RunZef(dir, "extract -d new/deep/er t.zef");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "new/deep/er/c.txt"), "c");

  run = RunZef(dir, "extract -d c.txt/sub t.zef");
  EXPECT_EQ(run.exitCode, 1);
#ifdef _WIN32
  // Windows finds no folder c.txt on the way.
  EXPECT_EQ(run.err, "zef: cannot create folder 'c.txt/sub': No such file or directory\n");
#else
  EXPECT_EQ(run.err, "zef: cannot create folder 'c.txt/sub': Not a directory\n");
#endif
}

// --no-overwrite asks, one whole line per answer; -n keeps without asking.
TEST(ZefToolTest, NoOverwriteAsksAndKeepNeverAsks) {
  TempDir dir;
  MakeDirs(dir / "tree");
  WriteFile(dir / "tree/a.txt", "archived a");
  WriteFile(dir / "tree/b.txt", "archived b");
  ASSERT_EQ(RunZef(dir, "create t.zef tree").exitCode, 0);
  ASSERT_EQ(RunZef(dir, "extract -d out t.zef").exitCode, 0);

  const struct {
    const char* answers;
    const char* a;
    const char* b;
    size_t questions;
  } cases[] = {
      {"n\nn\n", "local a", "local b", 2},
      {"y\nn\n", "archived a", "local b", 2},
      {"x\nN\nY\n", "local a", "archived b", 3},  // an unknown answer asks again
      {"A\n", "archived a", "archived b", 1},     // all: no more questions
      {"yes\nno\n", "archived a", "local b", 2},  // the rest of a line is no answer
      {" n please\n  y\n", "local a", "archived b", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    WriteFile(dir / "out/tree/a.txt", "local a");
    WriteFile(dir / "out/tree/b.txt", "local b");
    const ZefRun run = RunZef(dir, "extract --no-overwrite -d out t.zef", c.answers);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "out/tree/a.txt"), c.a);
    EXPECT_EQ(ReadFile(dir / "out/tree/b.txt"), c.b);
    size_t questions = 0;
    for (size_t pos = 0;
         (pos = run.err.find("Overwrite ? [y]es, [n]o, [A]ll:", pos)) != std::string::npos; ++pos) {
      ++questions;
    }
    EXPECT_EQ(questions, c.questions) << run.err;
    EXPECT_NE(run.err.find("The file 'out/tree/a.txt' exists."), std::string::npos) << run.err;
  }

  // -n: never replaced, never asked, counted.
  WriteFile(dir / "out/tree/a.txt", "local a");
  WriteFile(dir / "out/tree/b.txt", "local b");
  const ZefRun keep = RunZef(dir, "extract -n -d out t.zef", "y\ny\n");
  EXPECT_EQ(keep.exitCode, 0) << keep.err;
  EXPECT_EQ(keep.err, "");
  EXPECT_EQ(keep.out, "t.zef: 1 entry extracted (0 B), 2 existing kept\n");
  EXPECT_EQ(ReadFile(dir / "out/tree/a.txt"), "local a");
  EXPECT_EQ(ReadFile(dir / "out/tree/b.txt"), "local b");

  // Without answers the question is not asked for ever.
  WriteFile(dir / "out/tree/a.txt", "local a");
  const ZefRun ended = RunZef(dir, "extract --no-overwrite -d out t.zef", "");
  EXPECT_LE(ended.err.size(), 1000u) << ended.err;

  // create --no-overwrite leaves an existing archive alone.
  const std::string before = ReadFile(dir / "t.zef");
  const ZefRun refused = RunZef(dir, "create --no-overwrite t.zef tree/a.txt");
  EXPECT_EQ(refused.exitCode, 1);
  if (zef::test::LibrarySpeaksEnglish()) {
    EXPECT_NE(refused.err.find("The file 't.zef' already exists and overwrite is not enabled."),
              std::string::npos)
        << refused.err;
  }
  EXPECT_EQ(ReadFile(dir / "t.zef"), before);
}

// An existing file is replaced only when the user says so: -o, or an
// answer on a terminal. Without a terminal the file is kept and named, and
// the run fails; -n keeps quietly.
TEST(ZefToolTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  TempDir dir;
  MakeDirs(dir / "tree");
  WriteFile(dir / "tree/a.txt", "archived a");
  WriteFile(dir / "tree/b.txt", "archived b");
  ASSERT_EQ(RunZef(dir, "create t.zef tree").exitCode, 0);
  const char kKeptA[] =
      "zef: 'out/tree/a.txt' exists; kept (-o replaces existing files, -n keeps them without "
      "this message)\n";
  const struct {
    const char* options;
    int exitCode;
    const char* a;
    const char* err;
    const char* out;
  } cases[] = {
      {"", 1, "local a", kKeptA, "t.zef: 2 entries extracted (10 B), 1 existing kept\n"},
      {"-o", 0, "archived a", "", "t.zef: 3 entries extracted (20 B)\n"},
      {"--overwrite", 0, "archived a", "", "t.zef: 3 entries extracted (20 B)\n"},
      {"-n", 0, "local a", "", "t.zef: 2 entries extracted (10 B), 1 existing kept\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // Windows removes no read-only file.
    chmod((dir / "out/tree/a.txt").c_str(), 0644);
    std::filesystem::remove_all(dir / "out");
    MakeDirs(dir / "out/tree");
    WriteFile(dir / "out/tree/a.txt", "local a");
    chmod((dir / "out/tree/a.txt").c_str(), 0444);  // read-only changes nothing
    const ZefRun run = RunZef(dir, std::string("extract ") + c.options + " -d out t.zef", "y\ny\n");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(ReadFile(dir / "out/tree/a.txt"), c.a);
    EXPECT_EQ(ReadFile(dir / "out/tree/b.txt"), "archived b");
  }
  chmod((dir / "out/tree/a.txt").c_str(), 0644);
  EXPECT_EQ(RunZef(dir, "extract -o -n t.zef").exitCode, 2);
  EXPECT_EQ(RunZef(dir, "extract -o --no-overwrite t.zef").exitCode, 2);

  // Two entries with one last name: under -j the second meets the first.
  MakeDirs(dir / "two/x");
  MakeDirs(dir / "two/y");
  WriteFile(dir / "two/x/same.txt", "first");
  WriteFile(dir / "two/y/same.txt", "second");
  ASSERT_EQ(RunZef(dir, "create two.zef two/x/same.txt two/y/same.txt").exitCode, 0);
  ZefRun run = RunZef(dir, "extract -j -d flat two.zef");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "zef: 'same.txt' exists; kept (-o replaces existing files, -n keeps them without "
            "this message)\n");
  EXPECT_EQ(ReadFile(dir / "flat/same.txt"), "first");
  run = RunZef(dir, "extract -j -o -d flat2 two.zef");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "flat2/same.txt"), "second");
}

// On a terminal the question is asked, and the answer decides.
TEST(ZefToolTest, OnATerminalTheQuestionIsAsked) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  MakeDirs(dir / "tree");
  WriteFile(dir / "tree/a.txt", "archived a");
  ASSERT_EQ(RunZef(dir, "create t.zef tree").exitCode, 0);
  // zef on a pseudo-terminal; each question gets the next answer.
  const std::string script =
      "import os, pty, sys\n"
      "answers = sys.argv[2:]\n"
      "pid, fd = pty.fork()\n"
      "if pid == 0:\n"
      "    os.execv(sys.argv[1], [sys.argv[1], 'extract', '-q', 't.zef'])\n"
      "seen = b''\n"
      "while True:\n"
      "    try:\n"
      "        data = os.read(fd, 1024)\n"
      "    except OSError:\n"
      "        break\n"
      "    if not data:\n"
      "        break\n"
      "    seen += data\n"
      "    if seen.count(b'[A]ll:') > len(sys.argv) - 2 - len(answers) and answers:\n"
      "        os.write(fd, answers.pop(0).encode() + b'\\n')\n"
      "_, status = os.waitpid(pid, 0)\n"
      "sys.stdout.write(seen.decode('latin-1'))\n"
      "sys.exit(os.waitstatus_to_exitcode(status))\n";
  const struct {
    const char* answers;
    const char* a;
  } cases[] = {{"n", "local a"}, {"y", "archived a"}, {"x y", "archived a"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    WriteFile(dir / "tree/a.txt", "local a");
    const CommandResult run = RunPython(dir, script, ShellQuote(ZEF_TOOL_PATH) + " " + c.answers);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("The file 'tree/a.txt' exists. Overwrite ? [y]es, [n]o, [A]ll:"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("kept (-o"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(dir / "tree/a.txt"), c.a);
  }
}

// Deep trees have long paths: 45 folders of 6 bytes each (320 bytes with
// the file) go in, are listed, read and come out whole, through zef and the
// peers both ways.
TEST(ZefToolTest, PathsOfAnyLengthGoInAndComeOut) {
  if (!HaveProgram("python3") || !HaveProgram("unzip")) GTEST_SKIP() << "python3/unzip missing";
  TempDir dir;
  std::string deep;
  for (int i = 1; i <= 45; ++i)
    deep += std::string(i < 10 ? "dir_0" : "dir_") + std::to_string(i) + "/";
  const std::string file = deep + "f.txt";
  ASSERT_EQ(file.size(), 320u);
  MakeDirs(dir / deep);
  WriteFile(dir / file, "deep");
  ASSERT_EQ(RunZef(dir, "create t.zef dir_01").exitCode, 0);

  ZefRun run = RunZef(dir, "list t.zef");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("   " + file + "\n"), std::string::npos) << run.out;
  run = RunZef(dir, "cat t.zef " + ShellQuote(file));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "deep");
  run = RunZef(dir, "extract -d out t.zef");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / ("out/" + file)), "deep");
  run = RunZef(dir, "extract -d one t.zef " + ShellQuote(file));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / ("one/" + file)), "deep");
  run = RunZef(dir, "test t.zef " + ShellQuote(file));
  EXPECT_EQ(run.exitCode, 0) << run.err;

  // zef's archive through the peers.
  CommandResult peer =
      RunCommand("cd " + ShellQuote(dir.path()) + " && unzip -q t.zef -d by-unzip 2>&1");
  EXPECT_EQ(peer.exitCode, 0) << peer.output;
  EXPECT_EQ(ReadFile(dir / ("by-unzip/" + file)), "deep");
  peer = RunPython(dir, "import zipfile\nzipfile.ZipFile('t.zef').extractall('by-python')\n");
  EXPECT_EQ(peer.exitCode, 0) << peer.output;
  EXPECT_EQ(ReadFile(dir / ("by-python/" + file)), "deep");

  // A 300-byte path written by Python comes out of zef.
  const std::string longPath = std::string(150, 'a') + "/" + std::string(144, 'b') + "/c.txt";
  ASSERT_EQ(longPath.size(), 301u);
  peer = RunPython(dir,
                   "import zipfile\nwith zipfile.ZipFile('py.zip', 'w') as z:\n"
                   "    z.writestr('" +
                       longPath + "', 'long')\n");
  ASSERT_EQ(peer.exitCode, 0) << peer.output;
  run = RunZef(dir, "extract -d py py.zip");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / ("py/" + longPath)), "long");

  // Only the system's own limit refuses: a component of 256 bytes.
  peer = RunPython(dir,
                   "import zipfile\nwith zipfile.ZipFile('wide.zip', 'w') as z:\n"
                   "    z.writestr('" +
                       std::string(256, 'w') + "', 'w')\n");
  ASSERT_EQ(peer.exitCode, 0) << peer.output;
  run = RunZef(dir, "extract -d wide wide.zip");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("': cannot write the file (File name too long)\n"), std::string::npos)
      << run.err;
}

TEST(ZefToolTest, ArchiveNamesFollowTheZefRule) {
  TempDir dir;
  MakeSampleTree(dir / "tree");
  // A name without any '.' gets ".zef"; the archive is not added to itself.
  ZefRun run = RunZef(dir, "create tree/inner tree");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(PathExists(dir / "tree/inner.zef"));
  // list completes a name in the same way, so tree/inner opens the file that create made as
  // tree/inner.zef.
  run = RunZef(dir, "list tree/inner");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> names = ListedNames(run.out);
  // The nine are the sample tree alone. inner.zef lies in the folder being packed and would be the
  // tenth; the loop below also catches any other name with inner in it.
  EXPECT_EQ(names.size(), 9u);
  for (const std::string& name : names) EXPECT_EQ(name.find("inner"), std::string::npos) << name;
}

TEST(ZefToolTest, UsageErrorsExitWithTwoAndOneLine) {
  TempDir dir;
  // The shell splits each line, so '' arrives as one empty argument. Some lines lack an operand or
  // have one too many; others use an option where it does not belong, such as -d with create or -9
  // ahead of the command.
  const char* const lines[] = {
      "",
      "frob",
      "--frob",
      "create",
      "create a.zef",
      "create '' b",
      "create -d x a.zef b",
      "extract",
      "extract a.zef -d",
      "list",
      "list a.zef b",
      "cat a.zef",
      "cat a.zef b c",
      "-9 create a.zef b",
  };
  for (const char* line : lines) {
    const ZefRun run = RunZef(dir, line);
    EXPECT_EQ(run.exitCode, 2) << line;
    EXPECT_EQ(run.out, "") << line;
    ASSERT_FALSE(run.err.empty()) << line;
    EXPECT_EQ(run.err.compare(0, 5, "zef: "), 0) << run.err;
    // If the first newline is also the last character, the output is exactly one complete line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  // Several of the lines name a.zef for create, and the empty name would turn into .zef if the
  // suffix were added to it. Neither file may exist, so the arguments have to be checked before
  // anything is made.
  EXPECT_FALSE(PathExists(dir / "a.zef"));
  EXPECT_FALSE(PathExists(dir / ".zef"));
}

// The archive is named with the reason, in the system's words where it has
// some; a folder is called a folder. --rows keeps the library's messages.
TEST(ZefToolTest, AnArchiveThatDoesNotOpenIsNamedWithTheReason) {
  TempDir dir;
  WriteFile(dir / "junk.zef", "this is no zip file");
  MakeDirs(dir / "folder.zef");
  const struct {
    const char* archive;
    const char* reason;
  } cases[] = {
      {"nowhere", "No such file or directory"},        {"nowhere.zef", "No such file or directory"},
      {"junk", "not a ZIP archive, or a damaged one"},  // found as junk.zef
      {"folder.zef", "is a folder, not an archive"},   {"folder", "is a folder, not an archive"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"list", "test", "extract", "cat"}) {
      SCOPED_TRACE(std::string(command) + " " + c.archive);
      const ZefRun run =
          RunZef(dir, std::string(command) + " " + c.archive + (command[0] == 'c' ? " x" : ""));
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, std::string("zef: cannot open '") + c.archive + "': " + c.reason + "\n");
    }
  }
  const ZefRun rows = RunZef(dir, "list --rows nowhere");
  EXPECT_EQ(rows.exitCode, 1);
  if (zef::test::LibrarySpeaksEnglish()) {
    EXPECT_EQ(rows.err, "zef: The ZEF archive 'nowhere' does not exist!\n");
  }
}

TEST(ZefToolTest, AnArchiveOfNoEntriesIsListedTestedAndExtracted) {
  // The 22-byte archive zip and Python write when they are given nothing.
  TempDir dir;
  WriteFile(dir / "empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  const ZefRun list = RunZef(dir, "list empty.zip");
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("0 files"), std::string::npos) << list.out;
  const ZefRun test = RunZef(dir, "test empty.zip");
  EXPECT_EQ(test.exitCode, 0) << test.err;
  EXPECT_EQ(test.out, "No entries to test in empty.zip.\n");
  const ZefRun extract = RunZef(dir, "extract -d out empty.zip");
  EXPECT_EQ(extract.exitCode, 0) << extract.err;
  EXPECT_EQ(extract.err, "");
}

TEST(ZefToolTest, AMissingSourceFailsTheBuild) {
  TempDir dir;
  WriteFile(dir / "there", "1");
  const ZefRun run = RunZef(dir, "create x.zef there no-such-source");
  EXPECT_EQ(run.exitCode, 1);
#ifdef _WIN32
  // The system's own words.
  const std::string named = "zef: 'no-such-source': ";
  EXPECT_EQ(run.err.compare(0, named.size(), named), 0) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
#else
  EXPECT_EQ(run.err, "zef: 'no-such-source': No such file or directory\n");
#endif
  EXPECT_FALSE(PathExists(dir / "x.zef"));
}

TEST(ZefToolTest, NamesTheArchiveCannotHoldAreLeftOutAndSharedNamesRefused) {
  ZEF_SKIP_ON_WINDOWS("a '\\' separates there: no name holds one");
  TempDir dir;
  MakeDirs(dir / "d");
  MakeDirs(dir / "n/a");
  WriteFile(dir / "d/x\\y", "1");
  WriteFile(dir / "n/a\\b.txt", "two");
  WriteFile(dir / "n/a/b.txt", "three");
  const std::string older = "an older archive";
  const std::string leftOut =
      "zef: 'n/a\\b.txt' left out: a name with '\\' cannot be stored in an archive\n";
  const struct {
    const char* args;
    std::string err;
    std::vector<std::string> stored;  // none: the older archive stays
  } cases[] = {
      {"create x.zef 'd/x\\y'",
       "zef: 'd/x\\y' left out: a name with '\\' cannot be stored in an archive\n"
       "zef: nothing to add\n",
       {}},
      {"create --strict x.zef n",
       leftOut + "zef: nothing built: 1 file cannot be stored (--strict)\n",
       {}},
      {"create x.zef n", leftOut + "zef: 1 file left out\n", {"n/", "n/a/", "n/a/b.txt"}},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "x.zef", older);
    const ZefRun run = RunZef(dir, c.args);
    EXPECT_EQ(run.exitCode, 1) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
    if (c.stored.empty()) {
      EXPECT_EQ(ReadFile(dir / "x.zef"), older) << c.args;
    } else {
      EXPECT_EQ(ListedNames(RunZef(dir, "list x.zef").out), c.stored) << c.args;
    }
  }
  // The same file under names that are stored alike goes in once.
  const ZefRun once = RunZef(dir, "create y.zef n/./a/b.txt n//a/b.txt n/a/b.txt");
  EXPECT_EQ(once.exitCode, 0) << once.err;
  EXPECT_EQ(ListedNames(RunZef(dir, "list y.zef").out), std::vector<std::string>{"n/a/b.txt"});
}

#ifndef _WIN32  // chmod 0, a FIFO, setpriv
// What cannot be stored is named with its reason; the rest is built and
// the exit status says that something is missing. --strict builds nothing.
TEST(ZefToolTest, SourcesThatCannotBeStoredAreLeftOutAndTheBuildFails) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  MakeDirs(dir / "t/sub");
  WriteFile(dir / "t/a.txt", "a");
  WriteFile(dir / "t/sub/b.txt", "b");
  WriteFile(dir / "t/secret", "key");
  ASSERT_EQ(chmod((dir / "t/secret").c_str(), 0), 0);
  ASSERT_EQ(mkfifo((dir / "t/pipe").c_str(), 0644), 0);
  // The superuser reads every file: the build runs as nobody then.
  const std::string asUser =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  if (geteuid() == 0 && !HaveProgram("setpriv")) GTEST_SKIP() << "setpriv is not installed";

  ZefRun run = RunZef(dir, "create -q x.zef t", "", asUser);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "zef: 't/pipe' left out: not a regular file or folder\n"
            "zef: 't/secret' left out: Permission denied\n"
            "zef: 2 files left out\n");
  EXPECT_EQ(ListedNames(RunZef(dir, "list x.zef").out),
            (std::vector<std::string>{"t/", "t/a.txt", "t/sub/", "t/sub/b.txt"}));
  if (HaveProgram("unzip")) {
    EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(dir / "x.zef")).exitCode, 0);
  }

  // The file given by itself: nothing is left to add.
  run = RunZef(dir, "create y.zef t/secret", "", asUser);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zef: 't/secret' left out: Permission denied\nzef: nothing to add\n");
  EXPECT_FALSE(PathExists(dir / "y.zef"));

  WriteFile(dir / "x.zef", "an older archive");
  run = RunZef(dir, "create --strict x.zef t", "", asUser);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "zef: 't/pipe' left out: not a regular file or folder\n"
            "zef: 't/secret' left out: Permission denied\n"
            "zef: nothing built: 2 files cannot be stored (--strict)\n");
  EXPECT_EQ(ReadFile(dir / "x.zef"), "an older archive");

  // What -x leaves out anyway is not counted.
  run = RunZef(dir, "create -q z.zef t -x 't/pipe' -x '*secret'", "", asUser);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // Nothing left out: --strict builds as usual.
  run = RunZef(dir, "create --strict x.zef t/a.txt t/sub", "", asUser);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
}
#endif

#ifndef _WIN32  // a shell removes files meanwhile, watching /proc
// A source that goes away after the walk is skipped by the writer: the
// build names it as left out and fails, never ends well without it.
TEST(ZefToolTest, ASourceThatGoesAwayBeforeItIsReadIsLeftOut) {
  // Once the archive's working file is open the walk is over: then the
  // sources after the big one go, while it is still being read. On a
  // loaded machine the big one may be read before they go: the build then
  // holds everything, and the scene is played again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    TempDir dir;
    MakeDirs(dir / "t/gone-folder");
    ASSERT_EQ(RunCommand("head -c 30000000 /dev/urandom > " + ShellQuote(dir / "t/a-big")).exitCode,
              0);
    WriteFile(dir / "t/b-empty", "");
    WriteFile(dir / "t/c-small", "small");
    const std::string command =
        "cd " + ShellQuote(dir.path()) + " && (" + ShellQuote(ZEF_TOOL_PATH) +
        " create -9 -q x.zef t 2>err & pid=$!; "
        "while ! ls -l /proc/$pid/fd 2>/dev/null | grep -q -e '(deleted)' -e '.zef-'; do :; done; "
        "rm -r t/b-empty t/c-small t/gone-folder; wait $pid; echo $? >status)";
    RunCommand(command);
    if (ReadFile(dir / "status") == "0\n" && ReadFile(dir / "err").empty()) continue;
    EXPECT_EQ(ReadFile(dir / "status"), "1\n");
    EXPECT_EQ(ReadFile(dir / "err"),
              "zef: 't/b-empty' left out: it went away before it was read\n"
              "zef: 't/c-small' left out: it went away before it was read\n"
              "zef: 't/gone-folder' left out: it went away before it was read\n"
              "zef: 3 files left out\n");
    EXPECT_EQ(ListedNames(RunZef(dir, "list x.zef").out),
              (std::vector<std::string>{"t/", "t/a-big"}));
    return;
  }
  GTEST_SKIP() << "the sources were read before they could be removed, five times";
}
#endif

// ソフト in Shift_JIS has 0x5C as a trail byte: part of the character,
// no backslash.
TEST(ZefToolTest, AShiftJisNameWithA5CTrailByteIsStored) {
  if (RunCommand("locale -a | grep -qix 'ja_JP.sjis'").exitCode != 0)
    GTEST_SKIP() << "no ja_JP.SJIS locale (localedef -f SHIFT_JIS -i ja_JP ja_JP.SJIS)";
  TempDir dir;
  const std::string software = "\x83\x5C\x83\x74\x83\x67";
  MakeDirs(dir / "j");
  WriteFile(dir / ("j/" + software), "sjis");
  const ZefRun run = RunZef(dir, "create x.zef j", "", "LC_ALL=ja_JP.SJIS");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ListedNames(RunZef(dir, "list x.zef", "", "LC_ALL=ja_JP.SJIS").out),
            (std::vector<std::string>{"j/", "j/" + software}));
}

#ifndef _WIN32  // a tmpfs mount as root
// A full disk under a real working file: the build names the archive and
// the system's reason, and leaves nothing behind.
TEST(ZefToolTest, AFullDiskNamesTheArchiveAndLeavesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  TempDir dir;
  MakeDirs(dir / "small");
  if (RunCommand("mount -t tmpfs -o size=256k tmpfs " + ShellQuote(dir / "small")).exitCode != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  ASSERT_EQ(RunCommand("head -c 1000000 /dev/urandom > " + ShellQuote(dir / "big.bin")).exitCode,
            0);
  // On one thread the failure is met while the entry is added; on several
  // the data may still be compressed then, and it is met at the close.
  for (const char* threads : {"-T1", "-T4"}) {
    SCOPED_TRACE(threads);
    const ZefRun run = RunZef(dir, std::string("create -q ") + threads + " small/A.zef big.bin");
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(dir / "small")) {
      left.push_back(item.path().filename().string());
    }
    EXPECT_EQ(run.exitCode, 1);
    // Where the disk fills up (the entry's data, its end, the directory)
    // depends on what the writer holds back; the archive is named with the
    // reason in the end, and the source is never taken for what failed.
    EXPECT_NE(run.err.find("zef: Error in closing 'small/A.zef'\n"
                           "zef: System error text: 'No space left on device'\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("writing 'big.bin'"), std::string::npos) << run.err;
    EXPECT_TRUE(left.empty());
  }
  RunCommand("umount " + ShellQuote(dir / "small"));
}
#endif

#ifndef _WIN32  // zef run from a shell in another folder
// Extraction refuses a name with "..": those in front are dropped, as zip
// drops them, and the build says so once.
TEST(ZefToolTest, LeadingParentComponentsAreDroppedFromEntryNames) {
  TempDir dir;
  MakeDirs(dir / "w/tree");
  MakeDirs(dir / "run");
  WriteFile(dir / "w/tree/a.txt", "a");
  WriteFile(dir / "w/tree/b.txt", "b");
  const auto run =
      RunCommand("cd " + ShellQuote(dir / "run") + " && " + ShellQuote(ZEF_TOOL_PATH) +
                 " create x.zef ../w/tree/a.txt ../../" +
                 ShellQuote(dir.path().substr(dir.path().rfind('/') + 1)) + "/w/tree/b.txt 2>&1");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "zef: leading '../' removed from entry names\n");
  const std::string leaf = dir.path().substr(dir.path().rfind('/') + 1);
  EXPECT_EQ(ListedNames(RunZef(dir, "list run/x.zef").out),
            (std::vector<std::string>{leaf + "/w/tree/b.txt", "w/tree/a.txt"}));
  const ZefRun extracted = RunZef(dir, "extract -d out run/x.zef");
  EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(ReadFile(dir / "out/w/tree/a.txt"), "a");
}
#endif

#ifndef _WIN32  // a shell changes the file meanwhile
// A file that grows while it is read holds no one version of it in the
// archive: the build says so and fails, and the entry still agrees with
// its CRC.
TEST(ZefToolTest, AFileThatChangesWhileItIsReadIsNamed) {
  TempDir dir;
  // Data that deflates slowly keeps the read going long enough for the
  // writer to be scheduled on a loaded machine too.
  ASSERT_EQ(RunCommand("head -c 30000000 /dev/urandom > " + ShellQuote(dir / "big")).exitCode, 0);
  // The writer appends until told to stop; the build starts once it runs.
  const std::string command = "cd " + ShellQuote(dir.path()) +
                              " && ( (while [ ! -e stop ]; do printf 0123456789 >> big; done) & "
                              "while [ $(wc -c < big) -le 30000000 ]; do :; done; " +
                              ShellQuote(ZEF_TOOL_PATH) +
                              " create -9 -q x.zef big 2>err; echo $? >status; touch stop; wait)";
  RunCommand(command);
  EXPECT_EQ(ReadFile(dir / "status"), "1\n");
  EXPECT_EQ(ReadFile(dir / "err"), "zef: 'big' changed while it was read\n");
  const ZefRun tested = RunZef(dir, "test x.zef");
  EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
  if (HaveProgram("unzip")) {
    EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(dir / "x.zef")).exitCode, 0);
  }
}
#endif

#ifndef _WIN32  // POSIX signals sent by a shell
TEST(ZefToolTest, AnInterruptedBuildLeavesNothingAndTheOldArchive) {
  TempDir dir;
  // Counting numbers deflate slowly at -9 with every codec here (noise no
  // longer does: libdeflate stores it at once): the build is still running
  // when the signal comes.
  ASSERT_EQ(RunCommand("seq 1 12000000 > " + ShellQuote(dir / "big")).exitCode, 0);
  WriteFile(dir / "x.zef", "an older archive");
  const struct {
    const char* signal;
    int number;
  } cases[] = {{"INT", 2}, {"TERM", 15}, {"HUP", 1}};
  // On one thread and on two (compressing threads are running when the
  // signal comes; more would finish the build before it on a large machine).
  for (const char* threads : {"-T1", "-T2"}) {
    SCOPED_TRACE(threads);
    for (const auto& c : cases) {
      const std::string command = "cd " + ShellQuote(dir.path()) + " && (" +
                                  ShellQuote(ZEF_TOOL_PATH) + " create " + threads +
                                  " -9 x.zef big 2>.zef-err & pid=$!; sleep 0.4; kill -" +
                                  c.signal + " $pid; wait $pid; echo $? >.zef-status)";
      RunCommand(command);
      EXPECT_EQ(ReadFile(dir / ".zef-status"), std::to_string(128 + c.number) + "\n") << c.signal;
      EXPECT_EQ(ReadFile(dir / ".zef-err"),
                std::string("zef: interrupted by SIG") + c.signal + "; 'x.zef' is as it was\n");
      EXPECT_EQ(ReadFile(dir / "x.zef"), "an older archive") << c.signal;
      std::vector<std::string> names;
      for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(item.path().filename().string());
      }
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{".zef-err", ".zef-status", "big", "x.zef"}))
          << c.signal;
    }
    // A new archive: nothing to keep, and nothing made.
    const std::string command = "cd " + ShellQuote(dir.path()) + " && (" +
                                ShellQuote(ZEF_TOOL_PATH) + " create " + threads +
                                " -9 new.zef big 2>.zef-err & pid=$!; sleep 0.4; kill -INT" +
                                " $pid; wait $pid; echo $? >.zef-status)";
    RunCommand(command);
    EXPECT_EQ(ReadFile(dir / ".zef-status"), "130\n");
    EXPECT_EQ(ReadFile(dir / ".zef-err"), "zef: interrupted by SIGINT; 'new.zef' was not made\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.zef"));
  }
}
#endif

// A build killed outright (at the rename, or where files have no unnamed
// form) leaves its working file beside the archive: the next build there
// removes those of processes that are gone, and says so.
#ifndef _WIN32  // a shell tells a process that has ended
TEST(ZefToolTest, WorkingFilesOfKilledBuildsAreRemoved) {
  TempDir dir;
  MakeDirs(dir / "out");
  WriteFile(dir / "a.txt", "a");
  const auto gone = RunCommand("sh -c 'echo $$'");  // a process that has ended
  ASSERT_EQ(gone.exitCode, 0);
  const std::string dead = ".zef-" + gone.output.substr(0, gone.output.size() - 1);
  const std::string alive = ".zef-" + std::to_string(getpid());
  WriteFile(dir / ("out/" + dead + "-link.tmp"), "a whole archive that never got its name");
  WriteFile(dir / ("out/" + dead + "-2.tmp"), "partial");
  WriteFile(dir / ("out/" + alive + "-1.tmp"), "a running build's");
  const ZefRun run = RunZef(dir, "create out/x.zef a.txt");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string said = " left by a build that did not finish\n";
  EXPECT_TRUE(run.err == "zef: removed 'out/" + dead + "-2.tmp'," + said + "zef: removed 'out/" +
                             dead + "-link.tmp'," + said ||
              run.err == "zef: removed 'out/" + dead + "-link.tmp'," + said + "zef: removed 'out/" +
                             dead + "-2.tmp'," + said)
      << run.err;
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(dir / "out")) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{alive + "-1.tmp", "x.zef"}));
}
#endif

// The archive's data is on the disk before it takes the name, and the
// folder after: a power cut leaves the old archive or the new one whole.
TEST(ZefToolTest, TheArchiveIsFlushedBeforeItTakesItsNameAndTheFolderAfter) {
  if (!HaveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  for (const bool replaces : {false, true}) {
    const auto traced =
        RunCommand("cd " + ShellQuote(dir.path()) +
                   " && strace -f -qq -o trace -e trace=fsync,rename,renameat,renameat2,linkat " +
                   ShellQuote(ZEF_TOOL_PATH) + " create x.zef a.txt");
    if (traced.exitCode != 0) GTEST_SKIP() << "strace cannot trace here: " << traced.output;
    CommandResult run;
    run.output = ReadFile(dir / "trace");
    // What happened to the name, in order: F for a flush, N for the name.
    std::string order;
    for (size_t at = 0; at < run.output.size();) {
      const size_t end = run.output.find('\n', at);
      const std::string line = run.output.substr(at, end - at);
      at = end == std::string::npos ? run.output.size() : end + 1;
      if (line.find("fsync(") != std::string::npos && line.find("= 0") != std::string::npos)
        order += 'F';
      if (line.find("\"x.zef\"") != std::string::npos && line.find("= 0") != std::string::npos)
        order += 'N';
    }
    EXPECT_EQ(order, "FNF") << replaces << "\n" << run.output;
  }
}

#ifndef _WIN32  // fork, signals and /proc
// Starts zef with args in folder, its standard error going to errPath;
// the process's id.
pid_t StartZef(const std::string& folder, const std::vector<std::string>& args,
               const std::string& errPath) {
  const pid_t child = fork();
  if (child != 0) return child;
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("/dev/null", O_RDONLY);
  if (err < 0 || in < 0 || dup2(err, 2) < 0 || dup2(in, 0) < 0 || chdir(folder.c_str()) != 0)
    _exit(126);
  std::vector<char*> argv{const_cast<char*>(ZEF_TOOL_PATH)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(ZEF_TOOL_PATH, argv.data());
  _exit(127);
}

// Waits until process pid holds a file open in folder with at least bytes
// in it; false when the process ends first, or after a minute.
bool WaitForFileBeingWritten(pid_t pid, const std::string& folder, off_t bytes) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  const std::string prefix = std::filesystem::canonical(folder).string() + "/";
  for (int round = 0; round < 6000; ++round) {
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(fds, error)) {
      char target[4096];
      const ssize_t length = readlink(item.path().c_str(), target, sizeof target - 1);
      if (length <= 0) continue;
      const std::string opened(target, static_cast<size_t>(length));
      struct stat info {};
      if (opened.compare(0, prefix.size(), prefix) == 0 && stat(item.path().c_str(), &info) == 0 &&
          S_ISREG(info.st_mode) && info.st_size >= bytes)
        return true;
    }
    if (error) return false;  // the process has ended
    usleep(10000);
  }
  return false;
}

TEST(ZefToolTest, AnInterruptedExtractionLeavesNoPartialFile) {
  TempDir dir;
  // 1 GiB of zeros: still being written long after the signal comes.
  WriteFile(dir / "a.zef", zef::test::BuildZip({zef::test::MakeStored("d/first.txt", "first"),
                                                zef::test::MakeZeros("d/big.bin", 1u << 30)}));
  const struct {
    const char* signal;
    int number;
    bool before;  // a file has the name before
  } cases[] = {{"INT", SIGINT, true}, {"TERM", SIGTERM, false}, {"HUP", SIGHUP, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    const std::string out = dir / (std::string("out-") + c.signal);
    MakeDirs(out + "/d");
    if (c.before) WriteFile(out + "/d/big.bin", "the file before");
    // On one thread the first file is whole before the big one starts.
    const pid_t zef =
        StartZef(dir.path(), {"extract", "-T1", "-o", "-d", out, "a.zef"}, dir / "err");
    ASSERT_GT(zef, 0);
    const bool writing = WaitForFileBeingWritten(zef, out + "/d", 1 << 20);
    kill(zef, c.number);
    int status = 0;
    ASSERT_EQ(waitpid(zef, &status, 0), zef);
    ASSERT_TRUE(writing) << ReadFile(dir / "err");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.number);
    EXPECT_EQ(ReadFile(dir / "err"), std::string("zef: interrupted by SIG") + c.signal + "\n");
    const std::vector<std::string> left = c.before
                                              ? std::vector<std::string>{"big.bin", "first.txt"}
                                              : std::vector<std::string>{"first.txt"};
    EXPECT_EQ(zef::test::NamesIn(out + "/d"), left);
    if (c.before) {
      EXPECT_EQ(ReadFile(out + "/d/big.bin"), "the file before");
    }

    // On several threads the first file may or may not be there yet; what
    // is there is whole, and the old file as it was.
    const std::string many = out + "-threads";
    MakeDirs(many + "/d");
    if (c.before) WriteFile(many + "/d/big.bin", "the file before");
    const pid_t threaded =
        StartZef(dir.path(), {"extract", "-T4", "-o", "-d", many, "a.zef"}, dir / "err");
    ASSERT_GT(threaded, 0);
    const bool threadedWriting = WaitForFileBeingWritten(threaded, many + "/d", 1 << 20);
    kill(threaded, c.number);
    ASSERT_EQ(waitpid(threaded, &status, 0), threaded);
    ASSERT_TRUE(threadedWriting) << ReadFile(dir / "err");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.number);
    for (const std::string& name : zef::test::NamesIn(many + "/d")) {
      if (name == "first.txt") {
        EXPECT_EQ(ReadFile(many + "/d/first.txt"), "first");
      } else {
        EXPECT_EQ(name, "big.bin");
        EXPECT_TRUE(c.before);
        EXPECT_EQ(ReadFile(many + "/d/big.bin"), "the file before");
      }
    }
  }
}
#endif

#ifndef _WIN32  // zef run from a shell in another folder
// Here the current folder holds nothing but the archive being made.
TEST(ZefToolTest, NothingToAddFailsTheBuild) {
  TempDir dir;
  MakeDirs(dir / "empty");
  const std::string command = "cd " + ShellQuote(dir / "empty") + " && " +
                              ShellQuote(ZEF_TOOL_PATH) + " create x.zef . 2>&1";
  const auto run = RunCommand(command);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "zef: nothing to add\n");
  EXPECT_FALSE(PathExists(dir / "empty/x.zef"));

  // An archive that was there stays as it was.
  WriteFile(dir / "empty/x.zef", "an older archive");
  EXPECT_EQ(RunCommand(command).exitCode, 1);
  EXPECT_EQ(ReadFile(dir / "empty/x.zef"), "an older archive");
}
#endif

TEST(ZefToolTest, HelpAndVersion) {
  TempDir dir;
  ZefRun run = RunZef(dir, "--version");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.compare(0, 4, "zef "), 0) << run.out;
  run = RunZef(dir, "--help");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("Usage: zef COMMAND"), std::string::npos);
  for (const char* command : {"create", "extract", "list", "test", "cat"}) {
    run = RunZef(dir, std::string(command) + " --help");
    EXPECT_EQ(run.exitCode, 0) << command;
    EXPECT_NE(run.out.find(std::string("Usage: zef ") + command), std::string::npos);
  }
}

#ifndef _WIN32  // script (util-linux) and a FIFO
TEST(ZefToolTest, ProgressShowsOnATerminalOnly) {
  if (!HaveProgram("script")) GTEST_SKIP() << "script (util-linux) is not installed";
  TempDir dir;
  MakeSampleTree(dir / "tree");
  // script gives zef a terminal; its own output is the terminal's.
  const auto onTerminal = [&](const std::string& args) {
    return RunCommand("cd " + ShellQuote(dir.path()) + " && script -qec " +
                      ShellQuote(ShellQuote(ZEF_TOOL_PATH) + " " + args) + " /dev/null");
  };
  auto shown = onTerminal("create t.zef tree");
  EXPECT_EQ(shown.exitCode, 0) << shown.output;
  EXPECT_NE(shown.output.find("9/9 files"), std::string::npos) << shown.output;
  shown = onTerminal("create -q t.zef tree");
  EXPECT_EQ(shown.exitCode, 0) << shown.output;
  EXPECT_EQ(shown.output.find("files"), std::string::npos) << shown.output;
  // The closing line of a build that left a source out starts a line of
  // its own, the progress line erased first.
  ASSERT_EQ(mkfifo((dir / "tree/pipe").c_str(), 0644), 0);
  shown = onTerminal("create t.zef tree");
  EXPECT_EQ(shown.exitCode, 1) << shown.output;
  EXPECT_NE(shown.output.find("\r\033[Kzef: 1 file left out"), std::string::npos) << shown.output;
}
#endif

}  // namespace

TEST(ZefToolTest, EveryThreadCountGivesTheSameMessagesAndTree) {
  TempDir dir;
  std::vector<zef::test::RawEntry> entries;
  entries.push_back(zef::test::MakeStored("d/", "", 040755));
  for (int i = 0; i < 40; ++i) {
    entries.push_back(zef::test::MakeDeflated("d/f" + std::to_string(i) + ".txt",
                                              zef::test::PatternData(3000, i)));
  }
  entries[11].crc32 = 1;
  entries[16] = zef::test::MakeStored("../outside", "x");
  entries[25].crc32 = 2;
  WriteFile(dir / "t.zip", zef::test::BuildZip(entries));
  const ZefRun one = RunZef(dir, "extract -T1 -d one t.zip");
  EXPECT_EQ(one.exitCode, 1);
  EXPECT_NE(one.err.find("'d/f10.txt': CRC mismatch"), std::string::npos) << one.err;
  const auto oneTree = Tree(dir / "one");
  EXPECT_EQ(oneTree.size(), entries.size() - 3);
  for (const char* threads : {"-T4", "--threads 2", ""}) {
    SCOPED_TRACE(threads);
    const std::string folder = std::string("out") + (threads[0] != '\0' ? threads + 2 : "x");
    const ZefRun run =
        RunZef(dir, std::string("extract ") + threads + " -d " + ShellQuote(folder) + " t.zip");
    EXPECT_EQ(run.exitCode, one.exitCode);
    EXPECT_EQ(run.out, one.out);
    EXPECT_EQ(run.err, one.err);
    EXPECT_EQ(Tree(dir / folder), oneTree);
  }
}
