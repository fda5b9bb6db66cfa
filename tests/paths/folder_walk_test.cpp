/*
 * Checks the growing prefixes that WalkFolderPrefixes hands to a visitor, the order in which
 * folders would have to be created. The helper collects them as text and can end the walk early,
 * so each test compares plain lists.
 */
#include "paths/folder_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths/code_page_scope.h"

namespace zef {
namespace {

using test::CodePageScope;

// The prefixes in the order the walk offers them; "<none>" when it answers
// that nothing is left below the root.
std::vector<std::string> Prefixes(const std::string& text, size_t stopAfter = 1000) {
  const PathString path(text.c_str());
  std::vector<std::string> seen;
  // The visitor's answer decides whether the walk goes on; the walk's own answer is false only
  // when there was no prefix to offer.
  const bool walked = WalkFolderPrefixes(path, [&](const PathString& prefix) {
    seen.push_back(prefix.str());
    return seen.size() < stopAfter;
  });
  if (!walked) seen.push_back("<none>");
  return seen;
}

// The root is not offered by itself. A leading "." or ".." counts as part of it, and so does the
// share after a server name, so "\\srv\share\d\e" starts at "\\srv\share\d".
TEST(FolderWalkTest, PrefixesInOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> prefixes;
  } cases[] = {
      {"C:\\a\\b", {"C:\\a", "C:\\a\\b"}},
      {"a\\b\\", {"a", "a\\b"}},
      {"..\\x\\y", {"..\\x", "..\\x\\y"}},
      {"\\x\\y", {"\\x", "\\x\\y"}},
      {"\\\\srv\\share\\d\\e", {"\\\\srv\\share\\d", "\\\\srv\\share\\d\\e"}},
      {"a\\..\\b", {"a", "a\\..", "a\\..\\b"}},
      {".\\a", {".\\a"}},
      {"C:x\\y", {"C:\\x", "C:\\x\\y"}},
      {"c:/a", {"c:\\a"}},
      {"dir \\sub", {"dir", "dir\\sub"}},
      {"::\\a", {"::", "::\\a"}},  // the first ':' is not at offset 1
      {"a", {"a"}},
      {"\\\\srv", {"<none>"}},
      {"\\\\srv\\share", {"<none>"}},
      {"C:\\", {"<none>"}},
      {"C:", {"<none>"}},
      {"\\", {"<none>"}},
      {".", {"<none>"}},
      {"..", {"<none>"}},
      {"", {"<none>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Prefixes(c.text), c.prefixes) << c.text;
}

TEST(FolderWalkTest, StopsWhenTheVisitorSaysSo) {
  EXPECT_EQ(Prefixes("a\\b\\c", 2), (std::vector<std::string>{"a", "a\\b"}));
}

TEST(FolderWalkTest, DoubleByteNamesStayWhole) {
  CodePageScope cp(932);
  const std::string so = "\x83\x5C";
  EXPECT_EQ(Prefixes(so + "\\" + so + "x"), (std::vector<std::string>{so, so + "\\" + so + "x"}));
  // The blank after the character is trimmed, but its 0x5C trail byte must survive.
  EXPECT_EQ(Prefixes("a\\" + so + " \\b"),
            (std::vector<std::string>{"a", "a\\" + so, "a\\" + so + "\\b"}));
}

}  // namespace
}  // namespace zef
