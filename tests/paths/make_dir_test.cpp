/*
 * Runs zefMakeDir against the real file system and checks its answer, the folders it leaves and
 * errno. The call first tries the path as a whole and, if that fails, walks it and creates one
 * level after another. It answers 1 when the name exists afterwards and 0 on failure. Most tests
 * work in a temporary folder made current, so relative paths land there; results are looked up
 * with native '/' paths.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <string>
#include <vector>

#include "paths/library_form.h"
#include "support/test_support.h"
#include "zefarchiver/utilities.h"

namespace zef {
namespace {

// What a file in the way answers: Windows says the path is not found.
#ifdef _WIN32
constexpr int kFileInTheWay = ENOENT;
#else
constexpr int kFileInTheWay = ENOTDIR;
#endif

using test::LibraryForm;
using test::MakeDirs;
using test::PathExists;
using test::ScopedChdir;
using test::TempDir;
using test::WriteFile;

// A missing path and an ordinary file both answer false, which PathExists alone could not tell
// from a folder.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(MakeDirTest, ChainsInAFreshFolder) {
  struct Case {
    const char* path;
    std::vector<std::string> folders;  // present afterwards
  } cases[] = {
      {"a\\b\\c", {"a", "a/b", "a/b/c"}},
      {"a/b/c", {"a", "a/b", "a/b/c"}},
      {"a\\b\\", {"a", "a/b"}},
      {"a//b", {"a", "a/b"}},
      {"  a\\b\t", {"a", "a/b"}},
#ifdef _WIN32
      {"a\\..\\b", {"b"}},  // Windows resolves ".." before it looks: b at once
#else
      {"a\\..\\b", {"a", "b"}},
#endif
      {".\\a\\b", {"a", "a/b"}},
      {"dir \\sub", {"dir", "dir/sub"}},
      {"x", {"x"}},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that "a" left by one case cannot satisfy the next.
    TempDir dir;
    ScopedChdir in(dir.path());
    EXPECT_EQ(zefMakeDir(c.path), 1) << c.path;
    for (const std::string& folder : c.folders) {
      EXPECT_TRUE(IsFolder(folder)) << c.path << ": " << folder;
    }
  }
}

TEST(MakeDirTest, BlankBeforeASeparatorIsTrimmedOnlyInTheWalk) {
  ZEF_SKIP_ON_WINDOWS("Windows itself drops the blank at the end of a name");
  TempDir dir;
  ScopedChdir in(dir.path());
  // "dir " does not exist, so the whole-path attempt fails and the walk, which trims the blank,
  // creates "dir" and then "dir/sub".
  ASSERT_EQ(zefMakeDir("dir \\sub"), 1);
  EXPECT_FALSE(PathExists("dir "));
  // Once "dir" exists the whole-path attempt decides alone.
  MakeDirs("dir2 ");
  ASSERT_EQ(zefMakeDir("dir2 \\sub"), 1);
  EXPECT_TRUE(IsFolder("dir2 /sub"));
  EXPECT_FALSE(PathExists("dir2"));
}

TEST(MakeDirTest, ParentFolderChain) {
  TempDir dir;
  MakeDirs(dir / "work");
  ScopedChdir in(dir / "work");
  EXPECT_EQ(zefMakeDir("..\\x\\y"), 1);
  EXPECT_TRUE(IsFolder(dir / "x/y"));
}

TEST(MakeDirTest, AbsoluteChain) {
  TempDir dir;
  const std::string target = LibraryForm(dir / "p/q/r");
  EXPECT_EQ(zefMakeDir(target.c_str()), 1);
  EXPECT_TRUE(IsFolder(dir / "p/q/r"));
}

TEST(MakeDirTest, ExistingNamesAnswerOne) {
  TempDir dir;
  ScopedChdir in(dir.path());
  MakeDirs("folder");
  WriteFile("file", "x");
  for (const char* path : {"folder", "folder\\", "file", "\\", "/", ".", ".."}) {
    EXPECT_EQ(zefMakeDir(path), 1) << path;
  }
  // The answer 1 says only that the name exists; an existing file is not replaced by a folder.
  EXPECT_FALSE(IsFolder("file"));
}

TEST(MakeDirTest, FailuresAnswerZeroAndLeaveErrno) {
  struct Case {
    const char* path;
    int error;  // errno afterwards; -1 when not checked
  } cases[] = {
      {"file\\x\\y", kFileInTheWay},  // a file stands in the way
      {"file\\x", kFileInTheWay},
      {"Q:\\x", ENOENT},  // no such drive
      {"Q:\\x\\y", ENOENT},
      {"\\\\zef-no-such-server", ENOENT},
      {"\\\\zef-no-such-server\\share", ENOENT},
      {"//zef-no-such-server/share/d", ENOENT},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ScopedChdir in(dir.path());
    WriteFile("file", "x");
    // Cleared before each call, so a value left by the previous case or the setup cannot pass for
    // the expected one.
    errno = 0;
    EXPECT_EQ(zefMakeDir(c.path), 0) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
    // Outside Windows "Q:" is a valid folder name, so a walk that created its root would leave it
    // here.
    EXPECT_FALSE(PathExists("Q:")) << c.path;
  }
  // Without special treatment of server names, the last case would be an ordinary absolute path
  // and create this folder.
  EXPECT_FALSE(PathExists("/zef-no-such-server"));
}

TEST(MakeDirTest, FoldersMadeBeforeAFailureStay) {
  TempDir dir;
  ScopedChdir in(dir.path());
  MakeDirs("a");
  WriteFile("a/b", "x");
  EXPECT_EQ(zefMakeDir("a\\b\\c"), 0);
  MakeDirs("s");
  WriteFile("s/f", "x");
  // The walk creates s/t and s/t/u, climbs back to s through the two "..", and then meets the file
  // s/f. What it made on the way is not removed.
  EXPECT_EQ(zefMakeDir("s\\t\\u\\..\\..\\f\\g"), 0);
  EXPECT_TRUE(IsFolder("s/t/u"));
}

TEST(MakeDirTest, EmptyPathTouchesNothing) {
  for (const char* path : {"", "   ", "\t\n", static_cast<const char*>(nullptr)}) {
    // A value the call has no reason to set; finding it unchanged shows that errno was neither
    // cleared nor overwritten.
    errno = EINTR;
    EXPECT_EQ(zefMakeDir(path), 0);
    EXPECT_EQ(errno, EINTR);
  }
}

TEST(MakeDirTest, LastLevelRefusedAnswersZero) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: a folder has no mode bits to refuse a level with";
#else
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir dir;
  MakeDirs(dir / "locked");
  // Without search permission on "locked", nothing can be created or even looked up inside it,
  // hence EACCES.
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
  const std::string target = LibraryForm(dir / "locked/x");
  errno = 0;
  EXPECT_EQ(zefMakeDir(target.c_str()), 0);
  EXPECT_EQ(errno, EACCES);
  ::chmod((dir / "locked").c_str(), 0755);
#endif
}

#ifdef _WIN32
TEST(MakeDirTest, WindowsDriveRootAndDoubleByteNames) {
  EXPECT_EQ(zefMakeDir("C:\\"), 1);
  EXPECT_EQ(zefMakeDir("C:"), 1);
  // The A functions read names in the system's ANSI code page, so these bytes form two-byte
  // characters only under 932.
  if (GetACP() != 932) GTEST_SKIP() << "the double-byte names need code page 932";
  TempDir dir;
  ScopedChdir in(dir.path());
  // 表 and ソ end in 0x5C, the code of '\'; neither is cut there.
  EXPECT_EQ(zefMakeDir("\x95\x5C\\\x83\x5C\\x"), 1);
  EXPECT_NE(GetFileAttributesA("\x95\x5C\\\x83\x5C\\x"), INVALID_FILE_ATTRIBUTES);
  // A cut at the 0x5C trail byte would have left a folder named by the lead byte alone.
  EXPECT_EQ(GetFileAttributesA("\x95"), INVALID_FILE_ATTRIBUTES);
}
#endif

}  // namespace
}  // namespace zef
