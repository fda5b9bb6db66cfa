#include "platform/code_page_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"

namespace zef {
namespace {

class CodePageOverride {
 public:
  explicit CodePageOverride(int codePage) { SetCodePageOverride(codePage); }
  ~CodePageOverride() { SetCodePageOverride(-1); }
};

// "ソ" in code page 932 ends in 0x5C, the byte of '\'; "表" ends in 0x5C too.
const std::string kSo = "\x83\x5C";
const std::string kHyo = "\x95\x5C";

struct PathCase {
  int codePage;
  std::string path;
  size_t lastComponent;
  size_t firstSeparator;  // npos: none
  bool endsWithSeparator;
  std::string withoutTrailingSeparators;
};

TEST(CodePagePathTest, ScansTakeTrailBytesWithTheirLeadBytes) {
  const size_t none = std::string::npos;
  const PathCase cases[] = {
      {0, "", 0, none, false, ""},
      {0, "a/b\\c", 4, 1, false, "a/b\\c"},
      {0, "a/b/", 4, 1, true, "a/b"},
      {0, "/", 1, 0, true, "/"},
      // In a single-byte code page the 0x5C of these bytes is a separator.
      {0, "d/" + kSo, 4, 1, true, "d/\x83"},
      {932, "d/" + kSo, 2, 1, false, "d/" + kSo},
      {932, kSo + "/" + kHyo, 3, 2, false, kSo + "/" + kHyo},
      {932, kSo + kHyo + "\\", 5, 4, true, kSo + kHyo},
      {932, "a/" + kSo + "//", 6, 1, true, "a/" + kSo},
      // A lead byte at the end has no trail byte: it is a character alone.
      {932, "a\\\x83", 2, 1, false, "a\\\x83"},
      {936, "x/\x81\x5C/y", 5, 1, false, "x/\x81\x5C/y"},
  };
  for (const PathCase& c : cases) {
    CodePageOverride codePage(c.codePage);
    SCOPED_TRACE(testing::Message() << c.codePage << " '" << c.path << "'");
    EXPECT_EQ(LastComponentStart(c.path), c.lastComponent);
    EXPECT_EQ(NextSeparator(c.path), c.firstSeparator);
    EXPECT_EQ(EndsWithSeparator(c.path), c.endsWithSeparator);
    std::string dropped = c.path;
    DropTrailingSeparators(dropped);
    EXPECT_EQ(dropped, c.withoutTrailingSeparators);
  }
}

TEST(CodePagePathTest, CharacterLengthFollowsTheCodePageGiven) {
  const std::string text = kSo + "a";
  const char* end = text.data() + text.size();
  EXPECT_EQ(CharacterLengthInCodePage(932, text.data(), end), 2u);
  EXPECT_EQ(CharacterLengthInCodePage(0, text.data(), end), 1u);
  EXPECT_EQ(CharacterLengthInCodePage(932, text.data() + 2, end), 1u);
  // The trail byte must lie in the range.
  EXPECT_EQ(CharacterLengthInCodePage(932, text.data(), text.data() + 1), 1u);
  {
    CodePageOverride codePage(932);
    EXPECT_EQ(CharacterLengthIn(text.data(), end), 2u);
  }
  CodePageOverride codePage(kUtf8CodePage);
  EXPECT_EQ(CharacterLengthIn(text.data(), end), 1u);
}

}  // namespace
}  // namespace zef
