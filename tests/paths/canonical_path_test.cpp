/*
 * Checks how CanonicalPath resolves "." and ".." in a path purely as text, and how
 * ReadCurrentFolder supplies the folder that a "." stands for. CanonicalPath takes the folder
 * reader as its second argument, so most tests pass one with a fixed answer and the
 * CurrentFolderTest cases pass the real one. A reader fills its string and returns true; when it
 * returns false, a path that needs the folder comes out empty.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "paths/canonical_path.h"
#include "paths/library_form.h"
#include "platform/current_folder.h"
#include "support/test_support.h"

namespace zef {
namespace {

using test::LibraryForm;
using test::MakeDirs;
using test::ScopedChdir;
using test::TempDir;

bool InWork(std::string& folder) {
  folder = "C:\\work";
  return true;
}
// This folder already ends in '\', so joining the rest of a path to it must not add another one.
bool AtRoot(std::string& folder) {
  folder = "C:\\";
  return true;
}
bool Unreadable(std::string&) { return false; }

// A ".." removes the component before it and a "." replaces all that precedes it by the current
// folder, but only when a '\' follows. So "a\.\b" becomes "C:\work\b", while "a\b\.." stays as it
// is. After a bare drive the ".." takes the drive too: "C:\..\x" gives "x". A '/' is an ordinary
// byte here.
TEST(CanonicalPathTest, Table) {
  struct Case {
    const char* path;
    const char* result;
  } cases[] = {
      {"a\\b\\..\\c", "a\\c"},
      {"C:\\a\\..\\b", "C:\\b"},
      {"\\..\\x", "\\x"},
      {"a\\..\\..\\b", "b"},
      {"C:\\..\\x", "x"},
      {".\\a\\b", "C:\\work\\a\\b"},
      {"a\\.\\b", "C:\\work\\b"},
      {"a\\b\\..", "a\\b\\.."},
      {"", ""},
      {"\\", "\\"},
      {".", "."},
      {".\\", "C:\\work\\"},
      {"a\\\\b", "a\\\\b"},
      {"a/../b", "a/../b"},
      {"a\\b\\.", "a\\b\\."},
      {"a\\...\\b", "a\\...\\b"},
      {"a.\\.b\\c", "a.\\.b\\c"},
      {"a\\\\..\\b", "a\\b"},
      {"\\\\..\\x", "\\x"},
      {"a\\b\\..\\..\\..\\c", "c"},
      {"x\\..\\.\\y", "C:\\work\\y"},
      {"C:\\a\\b\\..\\..\\c\\", "C:\\c\\"},
      {"a/b\\..\\c", "c"},
  };
  for (const Case& c : cases) EXPECT_EQ(CanonicalPath(c.path, InWork), c.result) << c.path;
}

// Only the first two bytes count, so "...x" and "..a\b" are refused although their first component
// is not "..".
TEST(CanonicalPathTest, OnlyALeadingDoubleDotIsRefused) {
  struct Case {
    const char* path;
    bool refused;
  } cases[] = {
      {"..\\x", true},  {"..", true}, {"...x", true}, {"..a\\b", true}, {".\\..\\x", false},
      {"a\\..", false}, {".", false}, {"", false},    {"\\..", false},  {" ..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(BeginsWithParent(c.path), c.refused) << c.path;
}

TEST(CanonicalPathTest, ARootFolderIsNotDoubled) {
  EXPECT_EQ(CanonicalPath(".\\a", AtRoot), "C:\\a");
  // The outcome is that of "C:\..\a", where the ".." takes the drive away.
  EXPECT_EQ(CanonicalPath("x\\.\\..\\a", AtRoot), "a");
}

TEST(CanonicalPathTest, UnreadableCurrentFolderGivesAnEmptyResult) {
  EXPECT_EQ(CanonicalPath(".\\a", Unreadable), "");
  EXPECT_EQ(CanonicalPath("a\\.\\b", Unreadable), "");
  // Without a "." component the folder is never asked for.
  EXPECT_EQ(CanonicalPath("a\\..\\b", Unreadable), "b");
  // A "." at the very end has no '\' after it, so it is kept as text and the failing reader does
  // no harm.
  EXPECT_EQ(CanonicalPath("a\\b\\.", Unreadable), "a\\b\\.");
}

// Every 0x5C byte is a separator here, the trail byte of a double-byte
// character included; the bytes themselves pass through unchanged.
TEST(CanonicalPathTest, TrailBytesCountAsSeparators) {
  struct Case {
    std::string path;
    std::string result;
  } cases[] = {
      {"\x83\x5C\\..\\x", "\x83\x5Cx"},   {"a\\\x83\x5C..\\b", "a\\b"},
      {"\x83\x5C.\\x", "C:\\work\\x"},    {"\x83\x5C\x83\x5C", "\x83\x5C\x83\x5C"},
      {"d\\\x83\x5C\\..\\..\\e", "d\\e"},
  };
  for (const Case& c : cases) EXPECT_EQ(CanonicalPath(c.path, InWork), c.result) << c.path;
}

TEST(CanonicalPathTest, LongPathsAreHandledWhole) {
  std::string path;
  std::string expected;
  for (int i = 0; i < 20000; ++i) path += "dir\\";
  // One ".." fewer than there are names, so a single "dir" is left in front of "name".
  for (int i = 0; i < 19999; ++i) path += "..\\";
  path += "name";
  EXPECT_EQ(CanonicalPath(path, InWork), "dir\\name");

  std::string dots;
  for (int i = 0; i < 20000; ++i) dots += ".\\";
  EXPECT_EQ(CanonicalPath(dots + "x", InWork), "C:\\work\\x");
}

TEST(CurrentFolderTest, ReadsTheFolderInLibraryForm) {
  TempDir dir;
  ScopedChdir in(dir.path());
  char native[4096];
  // getcwd gives the path with symbolic links resolved, which dir.path() need not be, so the
  // expected text is built from it.
  ASSERT_NE(::getcwd(native, sizeof native), nullptr);
  std::string folder;
  ASSERT_TRUE(ReadCurrentFolder(folder));
  EXPECT_EQ(folder, LibraryForm(native));
  EXPECT_EQ(CanonicalPath(".\\a\\..\\b", ReadCurrentFolder), LibraryForm(native) + "\\b");
}

TEST(CurrentFolderTest, RemovedFolderCannotBeRead) {
  ZEF_SKIP_ON_WINDOWS("a folder that is the current folder cannot be removed");
  TempDir dir;
  MakeDirs(dir / "gone");
  ScopedChdir in(dir / "gone");
  ASSERT_EQ(::rmdir((dir / "gone").c_str()), 0);
  std::string folder = "kept";
  EXPECT_FALSE(ReadCurrentFolder(folder));
  EXPECT_EQ(folder, "kept");
}

TEST(CurrentFolderTest, FolderLongerThanTheBufferCannotBeRead) {
  ZEF_SKIP_ON_WINDOWS("the current folder cannot be longer than MAX_PATH");
  TempDir dir;
  // Each round of the loop adds 201 bytes, the '/' included, until the path can no longer fit the
  // buffer with its closing zero. A name of 200 bytes stays under the usual limit of 255.
  const std::string level(200, 'd');
  std::string deep = dir.path();
  while (deep.size() < kCurrentFolderBufferSize) deep += "/" + level;
  MakeDirs(deep);
  ScopedChdir in(deep);
  std::string folder = "kept";
  EXPECT_FALSE(ReadCurrentFolder(folder));
  EXPECT_EQ(folder, "kept");
  EXPECT_EQ(CanonicalPath(".\\x", ReadCurrentFolder), "");
}

}  // namespace
}  // namespace zef
