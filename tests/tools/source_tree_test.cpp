// The walk behind zef create: folders with everything below them, links
// taken as what they point to, loops and special files left out.
#include "source_tree.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "support/test_support.h"

namespace zef::tool {
namespace {

using zef::test::MakeDirs;
using zef::test::ScopedChdir;
using zef::test::TempDir;
using zef::test::WriteFile;

TEST(SourceTreeTest, EntryNamesKeepThePathAsGiven) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"a", "a"},
      {"a/b/c.txt", "a/b/c.txt"},
      {"dir/", "dir"},
      {"dir//", "dir"},
      {"./dir", "dir"},
      {".//dir/x", "dir/x"},
      {"/usr/x", "usr/x"},
      {"//usr/x/", "usr/x"},
      {"x/../up", "x/../up"},
      {".", ""},
      {"./", ""},
      {"/", ""},
      {"a/./b", "a/b"},
      {"src//a.txt", "src/a.txt"},
      {"a/.", "a"},
      {"a/.hidden", "a/.hidden"},
  };
  for (const auto& c : cases) {
    bool stripped = false;
    EXPECT_EQ(EntryNameForPath(c.path, &stripped), c.name) << c.path;
    EXPECT_FALSE(stripped) << c.path;
  }
}

// Extraction refuses a name with a ".." component: those in front go, as
// zip drops them.
TEST(SourceTreeTest, EntryNamesLoseLeadingParentComponents) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"../up", "up"}, {"../../w/tree/a.txt", "w/tree/a.txt"}, {"./../x", "x"}, {"/../x", "x"},
      {"..", ""},      {"../..//../a/../b", "a/../b"},
  };
  for (const auto& c : cases) {
    bool stripped = false;
    EXPECT_EQ(EntryNameForPath(c.path, &stripped), c.name) << c.path;
    EXPECT_TRUE(stripped) << c.path;
  }
}

#ifdef _WIN32
// Windows paths: '\' separates, and neither a drive nor a root is kept.
TEST(SourceTreeTest, WindowsEntryNamesDropTheDriveAndTakeBackslashes) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\dir\\x.txt", "dir/x.txt"}, {"c:dir", "dir"}, {"dir\\sub\\", "dir/sub"}, {"\\x", "x"},
      {".\\a\\.\\b", "a/b"},           {"C:\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryNameForPath(c.path), c.name) << c.path;
  if (GetACP() != 932) GTEST_SKIP() << "the double-byte case needs code page 932";
  // 表 ends in 0x5C, the code of '\': it stays one character.
  EXPECT_EQ(EntryNameForPath("\x95\x5C\\x\x95\x5C"), "\x95\x5C/x\x95\x5C");
}
#endif

// The lines that name what the walk left out, in its order.
[[maybe_unused]] std::vector<std::string> LeftOut(const WalkReport& report) {
  std::vector<std::string> lines;
  for (const LeftOutSource& source : report.leftOut.items()) lines.push_back(LeftOutLine(source));
  return lines;
}

// name of each source, with "/" behind folders, in the writer's order.
std::vector<std::string> Names(const SourceList& sources) {
  // The order is that of the list itself, not sorted here, so the comparisons below also check the
  // order in which entries come.
  std::vector<std::string> names;
  for (const auto& source : sources) {
    names.push_back(EntryNameOf(source) + (source.second.isDirectory ? "/" : ""));
  }
  return names;
}

TEST(SourceTreeTest, WalksFoldersRecursivelyWithFolderEntries) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("tree/sub/deeper");
  MakeDirs("tree/empty");
  WriteFile("tree/a.txt", "hello");
  WriteFile("tree/sub/b.bin", std::string(1000, 'x'));
  WriteFile("tree/sub/deeper/c", "");
  WriteFile("single.txt", "12");

  SourceList sources;
  WalkReport report;
  ASSERT_TRUE(CollectSources({"tree", "./single.txt"}, sources, report));
  EXPECT_TRUE(report.errors.empty());
  EXPECT_TRUE(report.leftOut.empty());
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"single.txt", "tree/", "tree/a.txt",
                                                      "tree/empty/", "tree/sub/", "tree/sub/b.bin",
                                                      "tree/sub/deeper/", "tree/sub/deeper/c"}));
  EXPECT_EQ(sources.at("./single.txt").size, 2u);
  EXPECT_EQ(sources.at("tree/sub/b.bin").size, 1000u);
  EXPECT_TRUE(sources.at("tree/sub").isDirectory);
}

TEST(SourceTreeTest, TheCurrentFolderAddsItsContentsWithoutAFolderEntry) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("sub");
  WriteFile("sub/x", "x");
  WriteFile("y", "y");

  SourceList sources;
  WalkReport report;
  ASSERT_TRUE(CollectSources({"."}, sources, report));
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"sub/", "sub/x", "y"}));
}

#ifndef _WIN32
// tree/ with a file, a link to it, a link to a folder outside the tree, a
// link back up into the tree and a dangling link; elsewhere/ beside it.
void MakeTreeWithLinks() {
  MakeDirs("tree/sub");
  MakeDirs("elsewhere");
  WriteFile("tree/file", "data");
  WriteFile("elsewhere/outside", "out");
  ASSERT_EQ(symlink("file", "tree/link-to-file"), 0);
  ASSERT_EQ(symlink("../../elsewhere", "tree/sub/link-to-folder"), 0);
  ASSERT_EQ(symlink("..", "tree/sub/loop"), 0);
  ASSERT_EQ(symlink("missing", "tree/dangling"), 0);
}
#endif

TEST(SourceTreeTest, LinksAreFollowedButNeverIntoALoop) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: symbolic links and FIFOs";
#else
  TempDir dir;
  ScopedChdir cd(dir.path());
  ASSERT_NO_FATAL_FAILURE(MakeTreeWithLinks());
  ASSERT_EQ(mkfifo("tree/fifo", 0600), 0);

  SourceList sources;
  WalkReport report;
  ASSERT_TRUE(CollectSources({"tree"}, sources, report));
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"tree/", "tree/file", "tree/link-to-file",
                                                      "tree/sub/", "tree/sub/link-to-folder/",
                                                      "tree/sub/link-to-folder/outside"}));
  EXPECT_EQ(sources.at("tree/link-to-file").size, 4u);
  EXPECT_TRUE(report.errors.empty());
  EXPECT_EQ(LeftOut(report),
            (std::vector<std::string>{"'tree/dangling' left out: No such file or directory",
                                      "'tree/fifo' left out: not a regular file or folder",
                                      "'tree/sub/loop' left out: a link to a folder above it"}));
#endif
}

// A link to any folder on the way from the root to the folder walked
// would pull in what lies around the tree: it is left out, however it
// reaches there.
TEST(SourceTreeTest, LinksToFoldersAboveTheTreeAreLeftOut) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: symbolic links";
#else
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("w/proj/sub");
  MakeDirs("w/other/deep");
  WriteFile("w/secret.txt", "not for the archive");
  WriteFile("w/proj/a.txt", "a");
  WriteFile("w/other/b.txt", "b");
  ASSERT_EQ(symlink("..", "w/proj/up"), 0);
  ASSERT_EQ(symlink("../..", "w/proj/sub/upup"), 0);
  ASSERT_EQ(symlink("/", "w/proj/root"), 0);
  ASSERT_EQ(symlink(dir.path().c_str(), "w/proj/sub/absolute"), 0);
  // Beside the tree: followed; from there, its own folders above count.
  ASSERT_EQ(symlink("../other", "w/proj/beside"), 0);
  ASSERT_EQ(symlink("..", "w/other/deep/back"), 0);

  SourceList sources;
  WalkReport report;
  ASSERT_TRUE(CollectSources({"w/proj"}, sources, report));
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"w/proj/", "w/proj/a.txt", "w/proj/beside/",
                                                      "w/proj/beside/b.txt", "w/proj/beside/deep/",
                                                      "w/proj/sub/"}));
  EXPECT_EQ(LeftOut(report), (std::vector<std::string>{
                                 "'w/proj/beside/deep/back' left out: a link to a folder above it",
                                 "'w/proj/root' left out: a link to a folder above it",
                                 "'w/proj/sub/absolute' left out: a link to a folder above it",
                                 "'w/proj/sub/upup' left out: a link to a folder above it",
                                 "'w/proj/up' left out: a link to a folder above it"}));

  // The same from inside the tree, walked as ".".
  ScopedChdir inside(dir / "w/proj");
  sources.clear();
  report = WalkReport();
  ASSERT_TRUE(CollectSources({"."}, sources, report));
  EXPECT_EQ(Names(sources),
            (std::vector<std::string>{"a.txt", "beside/", "beside/b.txt", "beside/deep/", "sub/"}));
  EXPECT_EQ(report.leftOut.size(), 5u);
#endif
}

#ifndef _WIN32
// What body answers, run in a child process that, when this one is the
// superuser, has become the user nobody first, so that permission bits
// bind it; "skip" when it could not.
std::string AnswerAsNobody(const std::function<std::string()>& body) {
  if (geteuid() != 0) return body();
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const bool dropped = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
    const std::string answer = dropped ? body() : "skip";
    const ssize_t written = write(fds[1], answer.data(), answer.size());
    _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  close(fds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return "child failed: " + answer;
  return answer;
}
#endif

// A file the process may not read, and what is in a folder it may not
// look into, are left out; the rest is stored.
TEST(SourceTreeTest, WhatCannotBeReadIsLeftOutWithTheReason) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: permission bits";
#else
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ScopedChdir cd(dir.path());
  MakeDirs("t/locked");
  MakeDirs("t/unlisted");
  WriteFile("t/ok.txt", "ok");
  WriteFile("t/secret", "key");
  WriteFile("t/locked/inside", "x");
  ASSERT_EQ(chmod("t/secret", 0), 0);
  ASSERT_EQ(chmod("t/locked", 0644), 0);    // listed, not entered
  ASSERT_EQ(chmod("t/unlisted", 0311), 0);  // entered, not listed

  const std::string answer = AnswerAsNobody([] {
    SourceList sources;
    WalkReport report;
    std::string lines = CollectSources({"t"}, sources, report) ? "" : "failed\n";
    for (const std::string& name : Names(sources)) lines += name + "\n";
    for (const std::string& line : LeftOut(report)) lines += line + "\n";
    return lines;
  });
  chmod("t/locked", 0755);
  chmod("t/unlisted", 0755);
  if (answer == "skip") GTEST_SKIP() << "could not become the user nobody";
  EXPECT_EQ(answer,
            "t/\n"
            "t/locked/\n"
            "t/ok.txt\n"
            "'t/locked/inside' left out: Permission denied\n"
            "'t/secret' left out: Permission denied\n"
            "'t/unlisted' left out: Permission denied\n");
#endif
}

// A folder so deep that its path is too long for the system: what lies
// past the limit is left out with the system's reason.
TEST(SourceTreeTest, APathTooLongForTheSystemIsLeftOut) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows walk takes long paths through \\\\?\\";
#else
  TempDir dir;
  ScopedChdir cd(dir.path());
  const std::string level(200, 'd');
  std::string path = "deep";
  MakeDirs(path);
  // Made one level at a time from inside, as no single path could reach.
  {
    ScopedChdir down("deep");
    for (int i = 0; i < 24; ++i) {
      ASSERT_EQ(mkdir(level.c_str(), 0755), 0);
      ASSERT_EQ(chdir(level.c_str()), 0);
    }
    WriteFile("f", "far down");
  }
  SourceList sources;
  WalkReport report;
  EXPECT_TRUE(CollectSources({"deep"}, sources, report));
  ASSERT_EQ(report.leftOut.size(), 1u);
  EXPECT_EQ(report.leftOut.items()[0].reason, "File name too long");
  EXPECT_GT(report.leftOut.items()[0].path.size(), 4000u);
  EXPECT_GT(sources.size(), 15u);
  // The tree goes from inside, one level at a time, too.
  ScopedChdir down("deep");
  for (int i = 0; i < 24; ++i) ASSERT_EQ(chdir(level.c_str()), 0);
  ASSERT_EQ(unlink("f"), 0);
  for (int i = 0; i < 24; ++i) {
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(level.c_str()), 0);
  }
#endif
}

TEST(SourceTreeTest, StoredLinksAreSourcesOfTheirOwnNeverFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: symbolic links";
#else
  TempDir dir;
  ScopedChdir cd(dir.path());
  ASSERT_NO_FATAL_FAILURE(MakeTreeWithLinks());
  ASSERT_EQ(symlink("tree", "top-link"), 0);

  SourceList sources;
  WalkReport report;
  ASSERT_TRUE(CollectSources({"tree", "top-link"}, sources, report, true));
  EXPECT_TRUE(report.errors.empty());
  EXPECT_TRUE(report.leftOut.empty());
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"top-link", "tree/", "tree/dangling",
                                                      "tree/file", "tree/link-to-file", "tree/sub/",
                                                      "tree/sub/link-to-folder", "tree/sub/loop"}));
  EXPECT_TRUE(sources.at("tree/sub/loop").isLink);
  EXPECT_FALSE(sources.at("tree/file").isLink);
  EXPECT_EQ(sources.at("tree/sub/link-to-folder").size, 15u);
#endif
}

// What a walk found, one line each: the sources with their sizes and
// identities, then what was left out and the errors, in their order.
std::string Described(const SourceList& sources, const WalkReport& report) {
  std::string lines;
  for (const auto& item : sources) {
    const Source& source = item.second;
    lines += item.first + " as " + EntryNameOf(item) + (source.isDirectory ? "/" : "") + " " +
             std::to_string(source.size) + " " + std::to_string(source.device) + ":" +
             std::to_string(source.inode) + (source.isLink ? " link" : "") + "\n";
  }
  for (const std::string& line : LeftOut(report)) lines += line + "\n";
  for (const std::string& error : report.errors) lines += "error: " + error + "\n";
  return lines;
}

// The files of a folder are examined on several threads: folders long
// enough to share out, with what cannot be stored among their files, give
// the same sources and the same lines in the same order on any count.
TEST(SourceTreeTest, EveryThreadCountFindsTheSameSourcesAndLeavesOutTheSameInOrder) {
  TempDir dir;
#ifndef _WIN32
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
#endif
  ScopedChdir cd(dir.path());
  MakeDirs("t/many");
  MakeDirs("t/few");
  for (int i = 0; i < 40; ++i) {
    WriteFile("t/f" + std::to_string(100 + i), std::string(i * 7, 'x'));
    WriteFile("t/many/g" + std::to_string(i), std::string(i, 'y'));
  }
  WriteFile("t/few/h", "h");
  std::vector<std::string> expectedLeftOut;
#ifndef _WIN32
  ASSERT_EQ(mkfifo("t/f120.fifo", 0600), 0);
  ASSERT_EQ(symlink("missing", "t/many/g7-dangling"), 0);
  ASSERT_EQ(symlink("..", "t/many/up"), 0);
  WriteFile("t/f130\\back", "b");
  WriteFile("t/many/g30.secret", "key");
  ASSERT_EQ(chmod("t/many/g30.secret", 0), 0);
  expectedLeftOut = {"'t/f120.fifo' left out: not a regular file or folder",
                     "'t/f130\\back' left out: a name with '\\' cannot be stored in an archive",
                     "'t/many/g30.secret' left out: Permission denied",
                     "'t/many/g7-dangling' left out: No such file or directory",
                     "'t/many/up' left out: a link to a folder above it"};
#endif
  const auto walk = [](unsigned threads) {
    SourceList sources;
    WalkReport report;
    const bool found = CollectSources({"t", "t/few"}, sources, report, false, threads);
    return (found ? std::string() : "failed\n") + Described(sources, report);
  };
  std::string answer;
  const auto everyCount = [&walk] {
    const std::string one = walk(1);
    std::string lines = one;
    for (unsigned threads : {2u, 4u, 8u, 0u}) {
      if (walk(threads) != one) lines += "differs on " + std::to_string(threads) + " threads\n";
    }
    return lines;
  };
#ifdef _WIN32
  answer = everyCount();
#else
  answer = AnswerAsNobody(everyCount);
  if (answer == "skip") GTEST_SKIP() << "could not become the user nobody";
#endif
  EXPECT_EQ(answer.find("differs"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("failed"), std::string::npos) << answer;
  // 2 folders of the tree, 80 files and "few" with its file.
  size_t sourceLines = 0;
  for (size_t at = answer.find(" as "); at != std::string::npos; at = answer.find(" as ", at + 1)) {
    ++sourceLines;
  }
  EXPECT_EQ(sourceLines, 84u) << answer;
  size_t from = 0;
  for (const std::string& line : expectedLeftOut) {
    const size_t at = answer.find(line + "\n", from);
    EXPECT_NE(at, std::string::npos) << line << "\n" << answer;
    if (at != std::string::npos) from = at;
  }
}

TEST(SourceTreeTest, EveryEntryNameIsStoredOnce) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("q");
  WriteFile("q/b.txt", "1");
  WriteFile("b.txt", "2");

  // The same file or folder given twice, under one name, is added once.
  SourceList sources;
  WalkReport report;
  ASSERT_TRUE(CollectSources({"b.txt", "./b.txt", "q", "./q", "q/b.txt"}, sources, report));
  EXPECT_TRUE(report.errors.empty());
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"b.txt", "q/", "q/b.txt"}));

#ifndef _WIN32
  // Two different files under one name: /T/b.txt and T/b.txt (relative).
  // (On Windows an absolute path starts with a drive and keeps it.)
  const std::string absolute = dir.path() + "/b.txt";
  const std::string relative = absolute.substr(1);
  MakeDirs(relative.substr(0, relative.rfind('/')));
  WriteFile(relative, "another file");
  sources.clear();
  report = WalkReport();
  EXPECT_FALSE(CollectSources({absolute, relative}, sources, report));
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0],
            "'" + absolute + "' and '" + relative + "' would both be stored as '" + relative + "'");
#endif
}

TEST(SourceTreeTest, NamesAreComparedAsTheyAreStored) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("src");
  WriteFile("src/a.txt", "a");
  SourceList sources;
  WalkReport report;
  ASSERT_TRUE(CollectSources({"src/./a.txt", "src//a.txt", "src/a.txt", "src"}, sources, report));
  EXPECT_TRUE(report.errors.empty());
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"src/", "src/a.txt"}));
}

TEST(SourceTreeTest, ANameWithABackslashIsLeftOut) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: '\\' always separates there, no name holds one";
#else
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("d");
  MakeDirs("n/a");
  WriteFile("d/x\\y", "1");
  WriteFile("n/a\\b.txt", "two");
  WriteFile("n/a/b.txt", "three");
  const struct {
    std::vector<std::string> paths;
    const char* leftOut;
    std::vector<std::string> stored;
  } cases[] = {
      {{"d/x\\y"}, "'d/x\\y' left out: a name with '\\' cannot be stored in an archive", {}},
      {{"d"}, "'d/x\\y' left out: a name with '\\' cannot be stored in an archive", {"d/"}},
      {{"n"},
       "'n/a\\b.txt' left out: a name with '\\' cannot be stored in an archive",
       {"n/", "n/a/", "n/a/b.txt"}},
  };
  for (const auto& c : cases) {
    SourceList sources;
    WalkReport report;
    EXPECT_TRUE(CollectSources(c.paths, sources, report)) << c.paths[0];
    EXPECT_EQ(LeftOut(report), std::vector<std::string>{c.leftOut}) << c.paths[0];
    EXPECT_EQ(Names(sources), c.stored) << c.paths[0];
  }
#endif
}

// Under a double-byte code page a 0x5C after a lead byte belongs to the
// character (the katakana "so" is 0x83 0x5C in Shift_JIS): no backslash.
TEST(SourceTreeTest, ATrailByteOfADoubleByteCharacterIsNoBackslash) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: '\\' always separates there";
#else
  TempDir dir;
  ScopedChdir cd(dir.path());
  const std::string software = "\x83\x5C\x83\x74\x83\x67";  // "software" in katakana
  MakeDirs("j");
  WriteFile("j/" + software, "sjis");
  WriteFile("j/x\\y", "a real backslash");
  SetCodePageOverride(932);
  SourceList sources;
  WalkReport report;
  const bool collected = CollectSources({"j"}, sources, report);
  SetCodePageOverride(-1);
  EXPECT_TRUE(collected);
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"j/", "j/" + software}));
  EXPECT_EQ(LeftOut(report),
            std::vector<std::string>{
                "'j/x\\y' left out: a name with '\\' cannot be stored in an archive"});
  // Under a single-byte code page the same byte is a backslash.
  sources.clear();
  report = WalkReport();
  EXPECT_TRUE(CollectSources({"j"}, sources, report));
  EXPECT_EQ(report.leftOut.size(), 2u);
#endif
}

TEST(SourceTreeTest, AMissingPathIsAnError) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("there", "1");

  SourceList sources;
  WalkReport report;
  EXPECT_FALSE(CollectSources({"there", "not-there"}, sources, report));
  ASSERT_EQ(report.errors.size(), 1u);
  const std::string& error = report.errors[0];
#ifdef _WIN32
  // The system's own text, in the user's language.
  EXPECT_EQ(error.rfind("'not-there': ", 0), 0u) << error;
  EXPECT_GT(error.size(), std::string("'not-there': ").size()) << error;
#else
  EXPECT_EQ(error, "'not-there': No such file or directory");
#endif
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"there"}));
}

}  // namespace
}  // namespace zef::tool
