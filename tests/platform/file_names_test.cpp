// The names Windows does not keep as they stand, read as a rule on every
// system and applied where the system is Windows.
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "paths/code_page_scope.h"

namespace zef {
namespace {

using test::CodePageScope;

// Device names are matched without regard to case on the part before the first dot, and spaces
// ahead of that dot do not help: "Nul.tar.gz" and "nul .txt" are both refused. COM and LPT need
// exactly one digit from 1 to 9, so "COM0", "COM10" and "LPT" pass. A dot or space at the end is
// refused, yet "." and ".." pass although they end in a dot.
TEST(FileNamesTest, ComponentsWindowsRefuses) {
  const struct {
    const char* name;
    bool refused;
  } cases[] = {
      {"aux.txt", true},
      {"CON", true},
      {"con", true},
      {"Nul.tar.gz", true},
      {"prn", true},
      {"COM1", true},
      {"com9.log", true},
      {"LPT1", true},
      {"lpt9.x", true},
      {"nul .txt", true},
      {"a.txt:stream", true},
      {"c:", true},
      {"trail. ", true},
      {"trail.", true},
      {"trail ", true},
      {"...", true},
      {"a<b", true},
      {"a>b", true},
      {"a\"b", true},
      {"a|b", true},
      {"a?b", true},
      {"a*b", true},
      {"tab\there", true},
      {"\x1f", true},
      {"COM0", false},
      {"COM10", false},
      {"LPT", false},
      {"console", false},
      {"auxiliary.txt", false},
      {"CON_", false},
      {"xcon", false},
      {"a.con", false},
      {".", false},
      {"..", false},
      {"", false},
      {".hidden", false},
      {" lead", false},
      {"a b.txt", false},
      {"a.b.c", false},
      {"\x7f", false},
  };
  CodePageScope scope(0);
  for (const auto& c : cases) EXPECT_EQ(IsNameWindowsRefuses(c.name), c.refused) << c.name;
}

TEST(FileNamesTest, SecondBytesAreNoCharactersOfTheirOwn) {
  // ポ is 0x83 0x7C in code page 932: its second byte is the code of '|'.
  CodePageScope scope(932);
  // The pair has to be consumed as one character; looked at byte by byte, 0x7C would be refused as
  // '|'.
  EXPECT_FALSE(IsNameWindowsRefuses("\x83\x7C.txt"));
  EXPECT_FALSE(PathHoldsNameWindowsRefuses("\x95\x5C/\x83\x7C"));
  // The scan goes on after the pair, so a '|' standing by itself is still found.
  EXPECT_TRUE(IsNameWindowsRefuses("\x83\x7C|"));
  {
    CodePageScope single(0);
    // With code page 0 there are no pairs, and the same 0x7C now counts as a '|'.
    EXPECT_TRUE(IsNameWindowsRefuses("\x83\x7C.txt"));
  }
}

TEST(FileNamesTest, EveryComponentOfAPathCounts) {
  CodePageScope scope(0);
  EXPECT_TRUE(PathHoldsNameWindowsRefuses("ok/aux.txt"));
  EXPECT_TRUE(PathHoldsNameWindowsRefuses("CON/x.txt"));
  // A backslash separates components just as a slash does, and one in the middle is checked like
  // the last.
  EXPECT_TRUE(PathHoldsNameWindowsRefuses("a\\nul\\b"));
  EXPECT_TRUE(PathHoldsNameWindowsRefuses("ok/dir./x"));
  EXPECT_TRUE(PathHoldsNameWindowsRefuses("ok/CON/"));
  EXPECT_FALSE(PathHoldsNameWindowsRefuses("ok/fine.txt"));
  EXPECT_FALSE(PathHoldsNameWindowsRefuses("ok/sub/"));
  // Empty components and "." are accepted, so doubled separators do not make a path refused.
  EXPECT_FALSE(PathHoldsNameWindowsRefuses("a//b/./c"));
}

TEST(FileNamesTest, AppliedOnlyOnWindows) {
  CodePageScope scope(0);
#ifdef _WIN32
  EXPECT_TRUE(SystemRefusesNameIn("ok/aux.txt"));
#else
  EXPECT_FALSE(SystemRefusesNameIn("ok/aux.txt"));
#endif
  EXPECT_FALSE(SystemRefusesNameIn("ok/fine.txt"));
}

}  // namespace
}  // namespace zef
