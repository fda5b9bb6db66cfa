// zef create writing its archive as a stream: to standard output ("-"),
// to /dev/stdout, to a FIFO or a device. The archive carries each entry's
// CRC and sizes after its data, and every peer must read it exactly. And
// the names the writer refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tools/zef_run.h"

namespace zef::test {
namespace {

void MakeStreamTree(const std::string& root) {
  MakeDirs(root + "/sub/empty");
  WriteFile(root + "/a.txt", "alpha\n");
  WriteFile(root + "/zero", "");
  WriteFile(root + "/sub/seq.txt", std::string(40000, 's') + "\nend\n");
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919) >> 3);
  WriteFile(root + "/sub/bytes.bin", bytes);
}

// What zef said and answered when its standard output went into a pipe
// (to cat, or to reader), beside what came out of the pipe (in out).
struct PipedRun {
  std::string exitCode;
  std::string err;
};

PipedRun RunZefIntoPipe(const TempDir& dir, const std::string& args,
                        const std::string& reader = "cat > out") {
  const std::string command = "cd " + ShellQuote(dir.path()) + " && { " +
                              ShellQuote(ZEF_TOOL_PATH) + " " + args +
                              " 2>err; echo $? > rc; } | " + reader;
  RunCommand(command);
  PipedRun run;
  run.exitCode = ReadFile(dir / "rc");
  run.err = ReadFile(dir / "err");
  return run;
}

// Every peer that is installed reads the archive at path and finds the tree
// below dir/tree exactly.
void ExpectPeersReadTheTree(const TempDir& dir, const std::string& path) {
  const std::string at = "cd " + ShellQuote(dir.path()) + " && ";
  if (HaveProgram("unzip")) {
    const CommandResult tested = RunCommand(at + "unzip -tq " + ShellQuote(path));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
  }
  if (HaveProgram("python3")) {
    WriteFile(dir / "same.py",
              "import os, sys, zipfile\n"
              "z = zipfile.ZipFile(sys.argv[1])\n"
              "assert z.testzip() is None\n"
              "names = sorted(i.filename for i in z.infolist())\n"
              "for i in z.infolist():\n"
              "    if not i.is_dir():\n"
              "        assert z.read(i) == open(i.filename, 'rb').read(), i.filename\n"
              "found = []\n"
              "for top, folders, files in os.walk('tree'):\n"
              "    found.append(top + '/')\n"
              "    found += [os.path.join(top, f) for f in files]\n"
              "assert names == sorted(found), (names, sorted(found))\n"
              "print('same')\n");
    const CommandResult same = RunCommand(at + "python3 same.py " + ShellQuote(path));
    EXPECT_EQ(same.output, "same\n");
  }
  const struct {
    const char* program;
    std::string extract;
  } peers[] = {
      {"bsdtar", "mkdir by-bsdtar && bsdtar -xf " + ShellQuote(path) + " -C by-bsdtar"},
      {"7z", "7z x -oby-7z " + ShellQuote(path) + " >/dev/null"},
  };
  for (const auto& peer : peers) {
    if (!HaveProgram(peer.program)) continue;
    SCOPED_TRACE(peer.program);
    const std::string folder = std::string("by-") + peer.program;
    std::filesystem::remove_all(dir / folder);
    const CommandResult extracted = RunCommand(at + peer.extract);
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(Tree(dir / (folder + "/tree")), Tree(dir / "tree"));
  }
}

TEST(ZefCreateTest, AnArchiveThroughAPipeIsReadByEveryPeer) {
  const struct {
    const char* name;
    const char* level;
  } cases[] = {{"-", "-6"}, {"-", "-0"}, {"/dev/stdout", "-6"}, {"/dev/stdout", "-0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.level);
    TempDir dir;
    MakeStreamTree(dir / "tree");
    const PipedRun run =
        RunZefIntoPipe(dir, std::string("create ") + c.level + " " + c.name + " tree");
    EXPECT_EQ(run.exitCode, "0\n") << run.err;
    EXPECT_EQ(run.err, "");
    // The name is the stream's, with no ".zef" added anywhere.
    EXPECT_FALSE(std::filesystem::exists(dir / "-.zef"));
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
    EXPECT_FALSE(std::filesystem::exists("/dev/stdout.zef"));
    ExpectPeersReadTheTree(dir, "out");
    const ZefRun tested = RunZef(dir, "test out");
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
  }
}

// Standard output into a file in the tree: the archive is not taken for a
// source of itself.
TEST(ZefCreateTest, StandardOutputIntoAFileOfTheTreeIsNoSource) {
  TempDir dir;
  MakeStreamTree(dir / "tree");
  const std::string at = "cd " + ShellQuote(dir.path()) + " && ";
  for (const std::string name : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(name);
    const CommandResult run =
        RunCommand(at + ShellQuote(ZEF_TOOL_PATH) + " create " + name + " tree > tree/self.zip");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::filesystem::rename(dir / "tree/self.zip", dir / "self.zip");
    ExpectPeersReadTheTree(dir, "self.zip");
  }
}

// A receiver that stops reading leaves it a part of an archive: zef says so
// and fails.
TEST(ZefCreateTest, AStreamCutShortFailsAndSaysSo) {
  TempDir dir;
  MakeStreamTree(dir / "tree");
  std::string big;
  for (int i = 0; i < (1 << 20); ++i) big += static_cast<char>((i * 2654435761u) >> 24);
  WriteFile(dir / "tree/big.bin", big);
  const PipedRun run = RunZefIntoPipe(dir, "create -0 - tree", "head -c 100 > /dev/null");
  EXPECT_NE(run.exitCode, "0\n");
  // The reader may go while a piece is written or while the last ones are
  // flushed at the close: either is named with the system's reason.
  const bool named =
      run.err.find("zef: Error in writing '-'\nzef: System error text: 'Broken pipe'\n") !=
          std::string::npos ||
      run.err.find("zef: Error in closing '-'\nzef: System error text: 'Broken pipe'\n") !=
          std::string::npos;
  EXPECT_TRUE(named) << run.err;
  EXPECT_NE(run.err.find("zef: the archive written to standard output is incomplete\n"),
            std::string::npos)
      << run.err;
}

TEST(ZefCreateTest, AFifoOrADeviceUnderTheNameTakesTheArchive) {
  TempDir dir;
  MakeStreamTree(dir / "tree");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  const CommandResult run =
      RunCommand("cd " + ShellQuote(dir.path()) + " && { cat pipe > out & } && " +
                 ShellQuote(ZEF_TOOL_PATH) + " create pipe tree && wait");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "pipe.zef"));
  ExpectPeersReadTheTree(dir, "out");

  const ZefRun null = RunZef(dir, "create /dev/null tree");
  EXPECT_EQ(null.exitCode, 0) << null.err;
  EXPECT_FALSE(std::filesystem::exists("/dev/null.zef"));

  const ZefRun full = RunZef(dir, "create /dev/full tree");
  EXPECT_EQ(full.exitCode, 1);
  // Where it shows (a piece of data, or the last bytes going out at the
  // close) depends on what stdio holds back.
  const std::string reason =
      "zef: System error text: 'No space left on device'\n"
      "zef: the archive written to '/dev/full' is incomplete\n";
  ASSERT_GE(full.err.size(), reason.size()) << full.err;
  EXPECT_EQ(full.err.substr(full.err.size() - reason.size()), reason) << full.err;
  EXPECT_EQ(full.err.find("zef: Error in "), 0u) << full.err;
}

// As zip refuses it: the bytes of an archive are no text for a terminal.
TEST(ZefCreateTest, StandardOutputOnATerminalIsRefused) {
  if (!HaveProgram("script")) GTEST_SKIP() << "script (util-linux) is not installed";
  TempDir dir;
  MakeStreamTree(dir / "tree");
  const CommandResult run = RunCommand(
      "cd " + ShellQuote(dir.path()) + " && script -qec " +
      ShellQuote(ShellQuote(ZEF_TOOL_PATH) + " create - tree; echo rc=$?") + " /dev/null");
  EXPECT_NE(run.output.find("zef: the archive would go to a terminal; send standard output to a "
                            "file or a pipe\r\nrc=1"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("PK"), std::string::npos) << run.output;
}

// A ".." inside a name (a leading one is dropped) would be refused by any
// extraction: such a source is left out like any that cannot be stored.
TEST(ZefCreateTest, ANameThatClimbsInsideIsLeftOut) {
  TempDir dir;
  MakeStreamTree(dir / "tree");
  const ZefRun run = RunZef(dir, "create t.zip tree/../tree/a.txt tree/zero");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "zef: 'tree/../tree/a.txt' left out: a name with a '..' component cannot be stored "
            "in an archive\n"
            "zef: 1 file left out\n");
  EXPECT_EQ(ListedNames(RunZef(dir, "list t.zip").out), std::vector<std::string>{"tree/zero"});
}

// The writer tells a failed build in the catalog's words, in the user's
// language as the library speaks it.
TEST(ZefCreateTest, AFailedBuildIsToldInTheUsersLanguage) {
  if (RunCommand("locale -a | grep -qi '^ja_JP\\.utf-\\?8$'").exitCode != 0)
    GTEST_SKIP() << "no ja_JP.UTF-8 locale";
  TempDir dir;
  MakeStreamTree(dir / "tree");
  const ZefRun english = RunZef(dir, "create no-such-folder/x.zef tree", "", "LC_ALL=C.UTF-8");
  EXPECT_EQ(english.exitCode, 1);
  EXPECT_EQ(english.err, "zef: Error opening 'no-such-folder/x.zef'\n");
  const ZefRun japanese =
      RunZef(dir, "create no-such-folder/x.zef tree", "", "LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8");
  EXPECT_EQ(japanese.exitCode, 1);
  EXPECT_EQ(japanese.err,
            "zef: 'no-such-folder/x.zef' \xE3\x82\x92\xE9\x96\x8B\xE3\x81\x8F\xE3\x81\xA8\xE3\x81"
            "\x8D\xE3\x81\xAB\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\xE3\x81\x8C\xE7\x99\xBA\xE7\x94"
            "\x9F\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\n");
}

}  // namespace
}  // namespace zef::test
