// Catalog texts as zef shows them: one line each.
#include "message_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace zef::tool {
namespace {

TEST(MessageLinesTest, EveryTextBecomesOneLine) {
  // A line break and the blanks around it shrink to one space, and those at either end vanish:
  // "The file \n 'x' \n is empty" becomes "The file 'x' is empty". A blank line between sentences
  // also leaves a single space, "\r\n" counts as one break, and text of nothing but blanks and
  // breaks becomes empty. Multi-byte UTF-8 characters pass through unchanged.
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"Error\n", "Error"},
      {"with zipfile in CloseCurrentFile\n", "with zipfile in CloseCurrentFile"},
      {"Failed to create a directory required to extract the ZEF file.\n Please make sure that "
       "you have appropriate permissions and re-run the\n application.\n",
       "Failed to create a directory required to extract the ZEF file. Please make sure that you "
       "have appropriate permissions and re-run the application."},
      {"Error setting permissions of extracted file: \n 'a/b.txt.'\n",
       "Error setting permissions of extracted file: 'a/b.txt.'"},
      {"The file \n 'x' \n is empty (zero bytes long). \n\n This file cannot be added\n",
       "The file 'x' is empty (zero bytes long). This file cannot be added"},
      {"Cannot open ZEF archive file\r\n 'a'\r\n or \r\n 'a.zip'\n",
       "Cannot open ZEF archive file 'a' or 'a.zip'"},
      {"  \n \n", ""},
      {"System error text: 'Not a directory'", "System error text: 'Not a directory'"},
      {"\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\n", "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OneLine(c.text), c.line) << c.text;
  }
}

TEST(MessageLinesTest, AStatusNumberInFrontIsSetApart) {
  // A space goes in only where text follows the digits directly: "-102with" becomes "-102 with".
  EXPECT_EQ(SpacedAfterNumber("-102with zipfile in GetCurrentFileInfo"),
            "-102 with zipfile in GetCurrentFileInfo");
  // The rest must come back unchanged: a space already there is not doubled, a minus without
  // digits is no number, and a bare number gets no trailing space.
  EXPECT_EQ(SpacedAfterNumber("-102 with zipfile"), "-102 with zipfile");
  EXPECT_EQ(SpacedAfterNumber("with zipfile in GoToNextFile"), "with zipfile in GoToNextFile");
  EXPECT_EQ(SpacedAfterNumber("-"), "-");
  EXPECT_EQ(SpacedAfterNumber("-102"), "-102");
  EXPECT_EQ(SpacedAfterNumber(""), "");
}

// The whole text has to match, so a message that merely begins with "Error" is not a lone one.
TEST(MessageLinesTest, TheLoneErrorIsKnownInBothLanguages) {
  EXPECT_TRUE(IsLoneError("Error"));
  EXPECT_TRUE(IsLoneError("\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC"));  // UTF-8
  EXPECT_TRUE(IsLoneError("\x83\x47\x83\x89\x81\x5B"));              // Shift_JIS
  EXPECT_FALSE(IsLoneError("Error opening 'x'"));
  EXPECT_FALSE(IsLoneError("Error in writing extracted file"));
  EXPECT_FALSE(IsLoneError(""));
}

}  // namespace
}  // namespace zef::tool
