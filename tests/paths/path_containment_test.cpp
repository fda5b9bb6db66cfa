#include "paths/path_containment.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_support.h"
#include "zefarchiver/utilities.h"

namespace zef {
namespace {

using test::MakeDirs;
using test::ScopedChdir;
using test::TempDir;

struct Case {
  std::string path;
  bool stays;
};

const Case kCases[] = {
    {"a", true},
    {"a/b/c.txt", true},
    {"a\\b\\", true},
    {"", true},
    {".", true},
    {"./a", true},
    {"...", true},
    {"..a/b", true},
    {"a/..b", true},
    {". ./x", true},
    {"a/ /b", true},
    {"a b/c", true},
    {"x/C:/y", true},
    {"1:/x", true},
    {"\x83\x5C"
     "a",
     true},
    {"..", false},
    {"../x", false},
    {"a/../b", false},
    {"a\\..\\..\\b", false},
    {"a/..", false},
    {"/x", false},
    {"\\x", false},
    {"//srv/share", false},
    {"C:x", false},
    {"c:\\x", false},
    // Blanks that folder creation trims.
    {" ../x", false},
    {".. /x", false},
    {"..\t/x", false},
    {"a/\r\n..\f/b", false},
    {"a/.. ", false},
    {" /tmp/x", false},
    {"\t\\x", false},
    {" C:/x", false},
    // Every '\' byte is a separator, a trail byte included.
    {"\x83\x5C..\\x", false},
    {"\x83/../x", false},
};

TEST(PathContainmentTest, Table) {
  for (const Case& c : kCases) EXPECT_EQ(StaysBelowItsStart(c.path), c.stays) << c.path;
}

// Entries of folder other than "." and "..".
int CountEntries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    count += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
  }
  ::closedir(dir);
  return count;
}

// The rule against what zefMakeDir really does: every path that makes a
// folder beside its start folder is refused. Rooted paths are left out,
// they would make folders outside the test's own.
TEST(PathContainmentTest, EveryPathThatMakesFoldersAboveItsStartIsRefused) {
  int escaping = 0;
  for (const Case& c : kCases) {
    const size_t first = c.path.find_first_not_of(" \t\r\n\f\v\b");
    if (first != std::string::npos && (c.path[first] == '/' || c.path[first] == '\\')) continue;
    TempDir dir;
    MakeDirs(dir / "start");
    ScopedChdir in(dir / "start");
    (void)zefMakeDir(c.path.c_str());
    const bool escaped = CountEntries(dir.path()) != 1;
    escaping += escaped;
    EXPECT_FALSE(escaped && StaysBelowItsStart(c.path)) << c.path;
  }
  // ../x, a\..\..\b and the three blank forms of ../x do escape.
  EXPECT_EQ(escaping, 5);
}

}  // namespace
}  // namespace zef
