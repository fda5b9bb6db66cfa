// How zef shows and selects entries: escaped names, modes, shell patterns.
#include <gtest/gtest.h>

#include <cstdio>

#include "entry_selection.h"
#include "entry_text.h"
#include "paths/code_page_scope.h"
#include "platform/code_page.h"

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
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayName(c.name), c.shown) << c.shown;
    // Appended after what the text holds, as a listing row takes it.
    std::string row = "  12:00   ";
    AppendDisplayName(row, c.name.data(), c.name.size());
    EXPECT_EQ(row, "  12:00   " + std::string(c.shown)) << c.shown;
  }
}

// The same text as printf's %*u and %0*u, at every width and size.
TEST(EntryTextTest, NumbersAsPrintfPadsThem) {
  const uint64_t values[] = {0, 7, 42, 999999999, 1000000000, 4294967296ull, UINT64_MAX};
  for (const uint64_t value : values) {
    for (const size_t width : {size_t{0}, size_t{1}, size_t{2}, size_t{4}, size_t{9}, size_t{21}}) {
      for (const char fill : {' ', '0'}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, fill == '0' ? "%0*llu" : "%*llu",
                      static_cast<int>(width), static_cast<unsigned long long>(value));
        std::string text = "x";
        AppendNumber(text, value, width, fill);
        EXPECT_EQ(text, std::string("x") + expected)
            << value << " " << width << " '" << fill << "'";
      }
    }
  }
}

TEST(EntryTextTest, DatesTimesAndModes) {
  EXPECT_EQ(DateText(2024, 3, 5), "2024-03-05");
  EXPECT_EQ(TimeText(9, 5), "09:05");
  EXPECT_EQ(DateText(1980, 12, 31), "1980-12-31");
  EXPECT_EQ(DateText(12345, 1, 1), "12345-01-01");
  EXPECT_EQ(DateText(0, 0, 0), "0000-00-00");
  EXPECT_EQ(TimeText(23, 59), "23:59");
  EXPECT_EQ(TimeText(100, 0), "100:00");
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
  // -x on a folder: with or without its final '/'.
  EXPECT_TRUE(Excluded("build", "build/"));
  EXPECT_TRUE(Excluded("build/", "build/"));
  EXPECT_FALSE(Excluded("build", "build/a.o"));
  EXPECT_TRUE(Excluded("build/*", "build/a.o"));
}

TEST(EntrySelectionTest, BackslashEscapesOnlyWhereItIsNoSeparator) {
#ifdef _WIN32
  // A Windows path separator, and a byte of many double-byte characters.
  EXPECT_FALSE(MatchPattern("\\*", "*"));
  EXPECT_TRUE(MatchPattern("\\*", "\\x"));
  EXPECT_TRUE(HasWildcards("escaped\\*"));
#else
  EXPECT_TRUE(MatchPattern("\\*", "*"));
  EXPECT_FALSE(MatchPattern("\\*", "a"));
  EXPECT_FALSE(HasWildcards("escaped\\*"));
#endif
}

TEST(EntrySelectionTest, PatternsMatchCharactersOfTheCodePage) {
  // 表 is 0x95 0x5C in code page 932: its second byte is the code of '\'.
  const std::string table = "\x95\x5C";
  const struct {
    int codePage;
    std::string pattern;
    std::string name;
    bool match;
  } cases[] = {
      {932, "tree/" + table + "/*", "tree/" + table + "/a.txt", true},
      {932, "tree/" + table + "/*", "tree/x/a.txt", false},
      {932, "*" + table + "*", "tree/" + table + "/", true},
      {932, "*" + table + "*", "tree/" + table + "/a.txt", true},
      {932, "*" + table + "*", "tree/a.txt", false},
      {932, "?", table, true},
      {932, "??", table, false},
      {932, "a?b", "a" + table + "b", true},
      {932, "[" + table + "]", table, true},
      {932, "[!" + table + "]", table, false},
      {932, "[\x83\x5C-\x95\x5C]x", "\x90\x5Cx", true},
      {932, "[a" + table + "]x", "ax", true},
      // A plain '\' is never the second byte of a character.
      {932, "*[\\\\]*", table, false},
      {936, "*\x81\x5C*", "dir/\x81\x5C/f", true},
      {950, "?\x5C", "\xA5\x5C", false},
      {950, "?", "\xA5\x5C", true},
      // In UTF-8 a character is its whole sequence.
      {kUtf8CodePage, "caf?.txt", "caf\xC3\xA9.txt", true},
      {kUtf8CodePage, "caf??.txt", "caf\xC3\xA9.txt", false},
      {kUtf8CodePage,
       "[\xC3\xA9"
       "e]",
       "\xC3\xA9", true},
      {kUtf8CodePage, "smile?.txt", "smile\xF0\x9F\x98\x80.txt", true},
      // A sequence cut short is taken byte by byte.
      {kUtf8CodePage, "a??", "a\xC3\x41", true},
  };
  for (const auto& c : cases) {
    test::CodePageScope scope(c.codePage);
    EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match)
        << c.codePage << ": " << c.pattern << " ~ " << c.name;
  }
  test::CodePageScope scope(932);
  // The '*' after 表 is a wildcard, not escaped by the second byte.
  EXPECT_TRUE(HasWildcards("tree/" + table + "*"));
}

// The name holds no 'b', so the match must fail. A matcher that retried each '*' at each position
// would practically never finish; no time is asserted, a slow one shows by hanging.
TEST(EntrySelectionTest, LongPatternsStayFast) {
  const std::string name(5000, 'a');
  EXPECT_FALSE(MatchPattern("*a*a*a*a*a*a*a*a*a*a*b", name));
}

}  // namespace
}  // namespace zef::tool
