// The walk behind zef create: folders with everything below them, links
// taken as what they point to, loops and special files left out.
#include "source_tree.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "support/test_support.h"

namespace zef::tool {
namespace {

using zef::test::MakeDirs;
using zef::test::ScopedChdir;
using zef::test::TempDir;
using zef::test::WriteFile;

// Empty parts, "." parts and a leading root are dropped, while ".." is kept. A path with nothing
// left, such as "." or "/", gives an empty name.
TEST(SourceTreeTest, EntryNamesKeepThePathAsGiven) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"a", "a"},          {"a/b/c.txt", "a/b/c.txt"},
      {"dir/", "dir"},     {"dir//", "dir"},
      {"./dir", "dir"},    {".//dir/x", "dir/x"},
      {"/usr/x", "usr/x"}, {"//usr/x/", "usr/x"},
      {"../up", "../up"},  {".", ""},
      {"./", ""},          {"/", ""},
      {"a/./b", "a/b"},    {"src//a.txt", "src/a.txt"},
      {"a/.", "a"},        {"a/.hidden", "a/.hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryNameForPath(c.path), c.name) << c.path;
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
  // The skip comes after the loop, so the cases above are checked under any code page.
  if (GetACP() != 932) GTEST_SKIP() << "the double-byte case needs code page 932";
  // 表 ends in 0x5C, the code of '\': it stays one character.
  EXPECT_EQ(EntryNameForPath("\x95\x5C\\x\x95\x5C"), "\x95\x5C/x\x95\x5C");
}
#endif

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
  std::vector<std::string> problems;
  ASSERT_TRUE(CollectSources({"tree", "./single.txt"}, sources, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"single.txt", "tree/", "tree/a.txt",
                                                      "tree/empty/", "tree/sub/", "tree/sub/b.bin",
                                                      "tree/sub/deeper/", "tree/sub/deeper/c"}));
  // The list is keyed by the path as it was given, "./single.txt", although the entry name has
  // lost its "./".
  EXPECT_EQ(sources.at("./single.txt").size, 2u);
  EXPECT_EQ(sources.at("tree/sub/b.bin").size, 1000u);
  EXPECT_TRUE(sources.at("tree/sub").isDirectory);
}

// The name of "." is empty, so there is no folder entry to store for it, and the names below it
// start without a prefix.
TEST(SourceTreeTest, TheCurrentFolderAddsItsContentsWithoutAFolderEntry) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("sub");
  WriteFile("sub/x", "x");
  WriteFile("y", "y");

  SourceList sources;
  std::vector<std::string> problems;
  ASSERT_TRUE(CollectSources({"."}, sources, problems));
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"sub/", "sub/x", "y"}));
}

#ifndef _WIN32
// tree/ with a file, a link to it, a link to a folder outside the tree, a
// link back up into the tree and a dangling link; elsewhere/ beside it.
void MakeTreeWithLinks() {
  // The paths are relative, so the caller must have changed into its temporary folder first.
  MakeDirs("tree/sub");
  MakeDirs("elsewhere");
  WriteFile("tree/file", "data");
  WriteFile("elsewhere/outside", "out");
  ASSERT_EQ(symlink("file", "tree/link-to-file"), 0);
  // A link's target counts from the folder that holds the link: from tree/sub, "../../elsewhere"
  // is the folder beside tree, and ".." in the next link is tree itself, which closes the loop.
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
  // A failed ASSERT inside the helper returns from the helper only; this wrapper stops the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(MakeTreeWithLinks());
  // Opening a FIFO for reading waits until a writer appears, so a walk that treated it as a file
  // could hang.
  ASSERT_EQ(mkfifo("tree/fifo", 0600), 0);

  SourceList sources;
  std::vector<std::string> problems;
  // Things left out during the walk are reported in problems, but the call still succeeds, unlike
  // for a path given by the caller that does not exist.
  ASSERT_TRUE(CollectSources({"tree"}, sources, problems));
  // The linked folder appears as a real folder with its contents, under the link's name. "loop",
  // "dangling" and "fifo" have no entry.
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"tree/", "tree/file", "tree/link-to-file",
                                                      "tree/sub/", "tree/sub/link-to-folder/",
                                                      "tree/sub/link-to-folder/outside"}));
  // The size is that of the file the link points to: "data" has 4 bytes.
  EXPECT_EQ(sources.at("tree/link-to-file").size, 4u);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("tree/dangling"), std::string::npos);
  EXPECT_NE(problems[1].find("tree/fifo"), std::string::npos);
  EXPECT_NE(problems[2].find("link to a folder above it"), std::string::npos);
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
  std::vector<std::string> problems;
  // The last argument turns on storing links as links. Nothing is followed then, so the dangling
  // link and the loop are no longer problems, and "top-link" stays a single entry even though it
  // was named directly.
  ASSERT_TRUE(CollectSources({"tree", "top-link"}, sources, problems, true));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"top-link", "tree/", "tree/dangling",
                                                      "tree/file", "tree/link-to-file", "tree/sub/",
                                                      "tree/sub/link-to-folder", "tree/sub/loop"}));
  EXPECT_TRUE(sources.at("tree/sub/loop").isLink);
  EXPECT_FALSE(sources.at("tree/file").isLink);
  // A stored link's size is the length of its target text: "../../elsewhere" has 6 + 9 = 15
  // characters.
  EXPECT_EQ(sources.at("tree/sub/link-to-folder").size, 15u);
#endif
}

TEST(SourceTreeTest, EveryEntryNameIsStoredOnce) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("q");
  WriteFile("q/b.txt", "1");
  WriteFile("b.txt", "2");

  // The same file or folder given twice, under one name, is added once.
  SourceList sources;
  std::vector<std::string> problems;
  // "q/b.txt" is met twice, once by walking "q" and once by name, while "b.txt" and "q/b.txt"
  // share only their last part and both stay.
  ASSERT_TRUE(CollectSources({"b.txt", "./b.txt", "q", "./q", "q/b.txt"}, sources, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"b.txt", "q/", "q/b.txt"}));

#ifndef _WIN32
  // Two different files under one name: /T/b.txt and T/b.txt (relative).
  // (On Windows an absolute path starts with a drive and keeps it.)
  const std::string absolute = dir.path() + "/b.txt";
  // Without its first '/', the path is relative and leads to a second file deep below the
  // temporary folder. Both paths give the same entry name, because the root is dropped from the
  // absolute one.
  const std::string relative = absolute.substr(1);
  MakeDirs(relative.substr(0, relative.rfind('/')));
  WriteFile(relative, "another file");
  // Both containers still hold the results of the first call and must be emptied, or the count of
  // problems would not be about this call alone.
  sources.clear();
  problems.clear();
  EXPECT_FALSE(CollectSources({absolute, relative}, sources, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0],
            "'" + absolute + "' and '" + relative + "' would both be stored as '" + relative + "'");
#endif
}

TEST(SourceTreeTest, NamesAreComparedAsTheyAreStored) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("src");
  WriteFile("src/a.txt", "a");
  SourceList sources;
  std::vector<std::string> problems;
  // Three spellings of one file, and then its folder, whose walk meets the file again: the parts
  // "." and the doubled '/' must be gone before names are compared.
  ASSERT_TRUE(CollectSources({"src/./a.txt", "src//a.txt", "src/a.txt", "src"}, sources, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"src/", "src/a.txt"}));
}

// Elsewhere than on Windows '\' is an ordinary character in a file name. The refusal must be the
// same whether the file is given directly or found in a walk.
TEST(SourceTreeTest, ABackslashInANameIsRefusedBeforeTheBuild) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: '\\' always separates there, no name holds one";
#else
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("d");
  MakeDirs("n/a");
  WriteFile("d/x\\y", "1");
  WriteFile("n/a\\b.txt", "two");
  // With '\' read as a separator, "n/a\b.txt" would take the same name as this file. The expected
  // single problem is the refusal, not a clash between the two.
  WriteFile("n/a/b.txt", "three");
  const struct {
    std::vector<std::string> paths;
    const char* problem;
  } cases[] = {
      {{"d/x\\y"}, "'d/x\\y': a name with '\\' cannot be stored in an archive"},
      {{"d"}, "'d/x\\y': a name with '\\' cannot be stored in an archive"},
      {{"n"}, "'n/a\\b.txt': a name with '\\' cannot be stored in an archive"},
  };
  for (const auto& c : cases) {
    SourceList sources;
    std::vector<std::string> problems;
    EXPECT_FALSE(CollectSources(c.paths, sources, problems)) << c.paths[0];
    EXPECT_EQ(problems, std::vector<std::string>{c.problem}) << c.paths[0];
  }
#endif
}

TEST(SourceTreeTest, AMissingPathIsAnError) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("there", "1");

  SourceList sources;
  std::vector<std::string> problems;
  // One missing path makes the call fail, yet the paths that exist are still collected, as the
  // check of the names at the end shows.
  EXPECT_FALSE(CollectSources({"there", "not-there"}, sources, problems));
  ASSERT_EQ(problems.size(), 1u);
#ifdef _WIN32
  // The system's own text, in the user's language.
  EXPECT_EQ(problems[0].rfind("'not-there': ", 0), 0u) << problems[0];
  // Only the presence of some text behind the prefix can be checked here, as its wording depends
  // on the system's language.
  EXPECT_GT(problems[0].size(), std::string("'not-there': ").size()) << problems[0];
#else
  EXPECT_EQ(problems[0], "'not-there': No such file or directory");
#endif
  EXPECT_EQ(Names(sources), (std::vector<std::string>{"there"}));
}

}  // namespace
}  // namespace zef::tool
