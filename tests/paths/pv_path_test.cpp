/*
 * Pins down how path text is read character by character under a chosen code page, so that a
 * double-byte trail byte with the value of '\' is not taken for a separator. Single characters
 * turn into folded keys in which letter case and the two slashes no longer differ, and the string
 * class is held to the same folding in its comparison and searches. The code page is state outside
 * the tests, set and dropped by a scope object, so an expected value holds only while that object
 * lives. The error tests check that fetching a message leaves the error codes as they were.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>

#include "hxpv/pv_path.h"
#include "paths/code_page_scope.h"
#include "paths/mbcs_safe_string.h"
#include "platform/pv_error.h"

namespace zef {
namespace {

using test::CodePageScope;

// 0x83 0x5C is one Shift-JIS character whose trail byte has the value of '\'.
const char kSo[] = "\x83\x5C";

// Fills the inherited text_ directly, so the searches see exactly the bytes a test gives, with no
// path normalizing in between.
class TextString : public pvMBCSSafeString {
 public:
  explicit TextString(const std::string& text) { text_ = text; }
};

TEST(PvPathTest, SeparatorsAreBackslashAndSlashOnly) {
  EXPECT_TRUE(pvIsPathSep('\\'));
  EXPECT_TRUE(pvIsPathSep('/'));
  // -124 is what the byte 0x84 becomes when it passes through a signed char; a negative value must
  // be accepted and is no separator.
  for (int byte : {0, int{' '}, int{'.'}, int{':'}, int{'a'}, int{'Z'}, int{'_'}, -124, 0x7F}) {
    EXPECT_FALSE(pvIsPathSep(byte)) << byte;
  }
}

TEST(PvPathTest, LeadBytesFollowTheCodePage) {
  {
    CodePageScope cp(932);
    EXPECT_TRUE(pvIsMultiByteLead(0x83));
    EXPECT_TRUE(pvIsMultiByteLead(0xE0));
    // 0xA5 lies between the two lead byte ranges of code page 932 and is a character of one byte.
    EXPECT_FALSE(pvIsMultiByteLead(0xA5));
    EXPECT_FALSE(pvIsMultiByteLead('\\'));
  }
  // A scope ends by setting the override to -1, not to the value before it, so the first one is
  // closed before this one begins.
  CodePageScope cp(0);
  EXPECT_FALSE(pvIsMultiByteLead(0x83));
}

TEST(PvPathTest, FoldedCharKeys) {
  CodePageScope cp(932);
  struct Case {
    const char* text;
    size_t rangeLength;
    // The three kinds of key cannot collide: a single byte stays below 0x100, a lone lead is
    // 0x20000 plus the byte shifted by 8, and a pair is 0x30000 plus both bytes. So 0x83 0x5C
    // gives 0x3835C, which is not the key of '\'.
    pvFoldedChar key;
  } cases[] = {
      {"a", 1, 'a'},
      {"A", 1, 'a'},
      {"/", 1, '\\'},
      {"\\", 1, '\\'},
      {"1", 1, '1'},
      {"\x83\x5C", 2, 0x3835C},
      {"\x83\x40", 2, 0x38340},
      {"\x83\x5C", 1, 0x28300},  // lone lead at the range end
      {"\xA5", 1, 0xA5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pvFoldedCharAt(c.text, c.text + c.rangeLength), c.key) << c.text;
  }
}

TEST(PvPathTest, FindLastNotSep) {
  CodePageScope cp(932);
  struct Case {
    std::string text;
    int expected;  // index of the answer, -1 for null
  } cases[] = {
      {"abc", 2},
      {"ab\\\\", 1},
      {"\\\\", -1},
      {"\\", -1},
      {"a/", 0},
      {std::string(kSo), 1},  // the trail byte, not a separator
      {std::string("x") + kSo + "\\", 2},
      {std::string("\\") + kSo, 2},
  };
  for (const Case& c : cases) {
    const char* first = c.text.data();
    // The second pointer is the last byte itself, not one past it. For a double-byte character the
    // answer is its trail byte: "x", 0x83 0x5C, '\' gives 2.
    const char* found = pvFindLastNotSep(first, first + c.text.size() - 1);
    EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - first), c.expected) << c.text;
  }
  const char one[] = "a";
  // Because the end is inclusive, an empty range is one whose last pointer lies before its first.
  EXPECT_EQ(pvFindLastNotSep(one + 1, one), nullptr);  // empty range
}

TEST(PvPathTest, FindLastNotSepTakesTrailAsSeparatorInSingleByteCodePage) {
  CodePageScope cp(0);
  const std::string text = kSo;
  const char* found = pvFindLastNotSep(text.data(), text.data() + 1);
  EXPECT_EQ(found, text.data());
}

#ifdef _WIN32
// Windows keeps a last-error code of its own beside errno; the text is the
// system's, and both numbers stay as they were.
TEST(PvErrorTest, TextOfAnErrorCodeAndOfTheLastError) {
  const std::string notFound = pvGetWinErrorMessage(2);  // ERROR_FILE_NOT_FOUND
  EXPECT_FALSE(notFound.empty());
  EXPECT_EQ(notFound.find("Error "), std::string::npos) << notFound;
  // Windows ends its system message texts with a line break, which must not reach the caller.
  EXPECT_EQ(notFound.find('\n'), std::string::npos) << notFound;
  errno = EACCES;
  ::SetLastError(5);  // ERROR_ACCESS_DENIED
  // errno and the Windows code hold different errors here, so equal texts show that kPvLastError
  // reads the Windows one.
  EXPECT_EQ(pvGetWinErrorMessage(kPvLastError), pvGetWinErrorMessage(5));
  EXPECT_NE(pvGetWinErrorMessage(5), notFound);
  EXPECT_EQ(::GetLastError(), 5u);
  EXPECT_EQ(errno, EACCES);
}
#else
TEST(PvErrorTest, TextOfAnErrorNumberAndOfTheLastError) {
  EXPECT_EQ(pvGetWinErrorMessage(ENOENT), std::strerror(ENOENT));
  errno = EACCES;
  EXPECT_EQ(pvGetWinErrorMessage(kPvLastError), std::strerror(EACCES));
  EXPECT_EQ(errno, EACCES);
}
#endif

TEST(MbcsSafeStringTest, Compare) {
  CodePageScope cp(932);
  struct Case {
    std::string text;
    const char* literal;
    bool equal;
  } cases[] = {
      {"ABC", "abc", true}, {"\\", "/", true},     {"a/b", "A\\B", true}, {"abc", "ab", false},
      {"ab", "abc", false}, {"", "", true},        {"", ".", false},      {"..", "..", true},
      {kSo, kSo, true},     {kSo, "\x83/", false}, {kSo, "\x83", false},
  };
  for (const Case& c : cases) {
    // Folding stops at whole characters: '/' equals '\', but 0x83 '/' does not equal 0x83 0x5C.
    EXPECT_EQ(TextString(c.text).compare(c.literal) == 0, c.equal) << c.text << " " << c.literal;
  }
}

TEST(MbcsSafeStringTest, CompareOnASubstringIsCutAtTheEnd) {
  const TextString text("\\\\srv");
  EXPECT_EQ(text.compare(size_t{0}, 2, "//"), 0);
  // A count past the end is cut, here from 100 to the 3 bytes left.
  EXPECT_EQ(text.compare(2, 100, "SRV"), 0);
  EXPECT_EQ(text.compare(2, 2, "sr"), 0);
  // A start past the end counts as an empty substring, where std::string would throw.
  EXPECT_EQ(text.compare(9, 2, ""), 0);
  EXPECT_NE(text.compare(1, 2, "\\\\"), 0);
}

TEST(MbcsSafeStringTest, Searches) {
  CodePageScope cp(932);
  const auto npos = pvMBCSSafeString::npos;
  const TextString path(std::string("a/") + kSo + "\\B\\\\");  // a / 83 5C \ B \ \ (8 bytes)
  EXPECT_EQ(path.find('\\'), 1u);
  EXPECT_EQ(path.find('\\', 2), 4u);  // the trail byte at 3 is no match
  EXPECT_EQ(path.find('\\', 3), 4u);  // nor when the start falls on it
  EXPECT_EQ(path.find('b'), 5u);
  EXPECT_EQ(path.find('\\', 8), npos);
  EXPECT_EQ(path.find('\\', 100), npos);
  // The second argument is the needle's length and the third the start, the reverse of
  // std::string. This call therefore searches from 0; offset 4 fails because 'B' follows it, and 6
  // is the first pair.
  EXPECT_EQ(path.find("\\\\", 2), 6u);
  EXPECT_EQ(path.find("\\\\", 2, 7), npos);  // the needle is longer than what is left
  EXPECT_EQ(path.find(kSo, 2), 2u);
  // The answer 1 lies before 3, which is possible only because 3 is the length.
  EXPECT_EQ(path.find("/\x83\x5C", 3), 1u);
  EXPECT_EQ(path.find("x", 1), npos);
  EXPECT_EQ(path.find_first_not_of("a\\"), 2u);
  EXPECT_EQ(path.find_first_not_of("\\", 1), 2u);
  EXPECT_EQ(path.find_first_not_of("\\", 6), npos);
  EXPECT_EQ(path.find_first_not_of("x", 8), npos);
  EXPECT_EQ(path.find_last_not_of("\\"), 5u);
  EXPECT_EQ(path.find_last_not_of("\\b"), 2u);  // the lead byte's offset
  // The offset is inclusive: '\' at 4 is skipped, then the character that starts at 2 is the
  // answer.
  EXPECT_EQ(path.find_last_not_of("\\", 4), 2u);
  EXPECT_EQ(path.find_last_not_of("a\\/", 1), npos);
  EXPECT_EQ(path.find_last_of('\\'), 7u);
  EXPECT_EQ(path.find_last_of('\\', 5), 4u);
  EXPECT_EQ(path.find_last_of('\\', 3), 1u);  // only the trail byte lies between
  EXPECT_EQ(path.find_last_of('x'), npos);
  EXPECT_EQ(TextString("").find_last_of('\\'), npos);
}

TEST(MbcsSafeStringTest, LoneLeadAtTheEndOfTheRangeHasItsOwnKey) {
  CodePageScope cp(932);
  const TextString path(std::string("a") + kSo);
  // Up to offset 1 the lead byte stands alone and is not '\'.
  EXPECT_EQ(path.find_last_not_of("\\", 1), 1u);
  EXPECT_EQ(path.find_last_of('\\'), pvMBCSSafeString::npos);
}

TEST(MbcsSafeStringTest, SingleByteCodePageSeesTheTrailAsSeparator) {
  CodePageScope cp(0);
  const TextString path(kSo);
  // Without lead bytes the same 0x5C is a character of its own, and either slash finds it.
  EXPECT_EQ(path.find('\\'), 1u);
  EXPECT_EQ(path.find_last_of('/'), 1u);
}

}  // namespace
}  // namespace zef
