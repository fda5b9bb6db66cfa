// How zef shows and selects entries: escaped names, modes, shell patterns.
#include <gtest/gtest.h>

#include "entry_selection.h"
#include "entry_text.h"

namespace zef::tool {
namespace {

TEST(EntryTextTest, ControlCharactersAreShownAsUnzipShowsThem) {
  const struct {
    std::string name;
    const char* shown;
  } cases[] = {
      {"plain/name.txt", "plain/name.txt"},
      {"tab\there", "tab^Ihere"},
      {std::string("nul\0x", 5), "nul^@x"},
      {"esc\x1b[31mred", "esc^[[31mred"},
      {"del\x7f", "del^?"},
      {"line\nbreak\r", "line^Jbreak^M"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 stays as it is
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayName(c.name), c.shown) << c.shown;
}

TEST(EntryTextTest, DatesTimesAndModes) {
  EXPECT_EQ(DateText(2024, 3, 5), "2024-03-05");
  EXPECT_EQ(TimeText(9, 5), "09:05");
  const struct {
    uint32_t mode;
    const char* shown;
  } modes[] = {
      {0100755, "-rwxr-xr-x"}, {0040700, "drwx------"}, {0120777, "lrwxrwxrwx"},
      {0100444, "-r--r--r--"}, {0041777, "drwxrwxrwt"}, {0041770, "drwxrwx--T"},
  };
  for (const auto& m : modes) EXPECT_EQ(ModeText(m.mode), m.shown) << std::oct << m.mode;
}

TEST(EntrySelectionTest, ShellPatternsMatchWholeNames) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.txt", "a.txt", true},
      {"*.txt", "docs/deep/a.txt", true},  // * takes '/' too, as in unzip
      {"*.txt", "a.txt.bak", false},
      {"docs/*", "docs/a", true},
      {"docs/*", "docs/", true},
      {"docs/*", "doc/a", false},
      {"?.c", "a.c", true},
      {"?.c", "ab.c", false},
      {"[ab].c", "b.c", true},
      {"[!ab].c", "b.c", false},
      {"[!ab].c", "c.c", true},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"[", "[", true},  // an open set is a plain '['
      {"a*b*c*d", "aXbYcZd", true},
      {"a*b*c*d", "aXbYcZ", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"A.TXT", "a.txt", false},  // patterns compare bytes exactly
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
  EXPECT_TRUE(HasWildcards("*.txt"));
  EXPECT_TRUE(HasWildcards("a[b]"));
  EXPECT_FALSE(HasWildcards("plain/name"));
  EXPECT_FALSE(HasWildcards("escaped\\*"));
  // -x on a folder: with or without its final '/'.
  EXPECT_TRUE(Excluded("build", "build/"));
  EXPECT_TRUE(Excluded("build/", "build/"));
  EXPECT_FALSE(Excluded("build", "build/a.o"));
  EXPECT_TRUE(Excluded("build/*", "build/a.o"));
}

TEST(EntrySelectionTest, LongPatternsStayFast) {
  const std::string name(5000, 'a');
  EXPECT_FALSE(MatchPattern("*a*a*a*a*a*a*a*a*a*a*b", name));
}

}  // namespace
}  // namespace zef::tool
