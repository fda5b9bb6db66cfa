/*
 * Checks the code page layer from the bottom up: which bytes lead a double-byte character, how the
 * multi-byte helpers step over such characters, and how library paths and UTF-8 text are turned
 * into native bytes. The override object chooses the code page that the helpers and conversions
 * then consult, so it must be alive during the calls it is meant for. Several expectations differ
 * between Windows and other systems, where the path conversion and the system's own code page
 * follow different rules.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

#include "hxpv/hx_multibyte.h"
#include "platform/code_page.h"
#include "platform/native_path.h"
#include "platform/text_conversion.h"

namespace zef {
namespace {

class CodePageOverride {
 public:
  explicit CodePageOverride(int codePage) { SetCodePageOverride(codePage); }
  // Sets -1 and does not bring back an earlier override, so two of these should follow each other
  // in separate blocks and not be nested.
  ~CodePageOverride() { SetCodePageOverride(-1); }
};

TEST(CodePageTest, LeadByteRangesOfTheDoubleByteCodePages) {
  struct Case {
    int codePage;
    unsigned char byte;
    bool lead;
  } cases[] = {
      {932, 0x80, false}, {932, 0x81, true},    {932, 0x9F, true},  {932, 0xA0, false},
      {932, 0xDF, false}, {932, 0xE0, true},    {932, 0xFC, true},  {932, 0xFD, false},
      {936, 0x80, false}, {936, 0x81, true},    {936, 0xFE, true},  {936, 0xFF, false},
      {949, 0x81, true},  {950, 0xFE, true},    {950, 0x5C, false}, {0, 0x81, false},
      {0, 0xE0, false},   {65001, 0xE3, false},
  };
  for (const Case& c : cases) {
    // This test takes the code page as an argument and needs no override. The ranges are checked
    // at their edges: in 932, 0x9F leads, 0xA0 to 0xDF do not, and 0xE0 leads again. The byte is
    // printed as an int, since a raw character would be unreadable.
    EXPECT_EQ(IsLeadByteInCodePage(c.codePage, c.byte), c.lead)
        << "code page " << c.codePage << " byte " << int(c.byte);
  }
}

TEST(CodePageTest, OverrideDecidesTheMultiByteTests) {
  {
    CodePageOverride cp(932);
    EXPECT_TRUE(hxIsMultiByteCharSet());
    EXPECT_TRUE(hxIsMultiByteLead(0x83));
    const char text[] = "\x83\x5C";
    EXPECT_TRUE(hxIsMultiByteLeadEx(text));
    // Both bytes form one character, so the next one starts at the terminator.
    EXPECT_EQ(hxMultiByteNextChar(text), text + 2);
  }
  CodePageOverride cp(0);
  EXPECT_FALSE(hxIsMultiByteCharSet());
  EXPECT_FALSE(hxIsMultiByteLead(0x83));
}

TEST(CodePageTest, StrChrSkipsTrailBytes) {
  // The literal is split because a \x escape takes in every hex digit that follows, and 'a' is
  // one.
  const char text[] =
      "\x95\x5C"
      "a\\b";  // a double-byte character whose trail byte is '\'
  {
    CodePageOverride cp(932);
    EXPECT_EQ(hxMultiByteStrChr(text, '\\'), text + 3);
  }
  CodePageOverride cp(0);
  // With single bytes the 0x5C at offset 1 already matches; under 932 it belongs to 0x95 and the
  // search goes on to 3.
  EXPECT_EQ(hxMultiByteStrChr(text, '\\'), text + 1);
  EXPECT_EQ(hxMultiByteStrChr(text, 'z'), nullptr);
}

#ifdef _WIN32
// The code page is the ANSI one: 932 under LANG=ja_JP.UTF-8, where the
// lead bytes are Windows' own.
TEST(CodePageTest, WindowsTakesTheAnsiCodePage) {
  const UINT ansi = GetACP();
  const bool doubleByte = ansi == 932 || ansi == 936 || ansi == 949 || ansi == 950;
  // Only the four double-byte code pages are reported by number. With 1252, for example, the
  // result is 0.
  EXPECT_EQ(SystemCodePage(), doubleByte ? static_cast<int>(ansi) : 0) << ansi;
  EXPECT_TRUE(IsLeadByteInCodePage(932, 0x95));
  EXPECT_TRUE(IsLeadByteInCodePage(932, 0xE0));
  EXPECT_FALSE(IsLeadByteInCodePage(932, 0x5C));
  EXPECT_FALSE(IsLeadByteInCodePage(932, 0xA0));
  EXPECT_FALSE(IsLeadByteInCodePage(0, 0x95));
}

TEST(NativePathTest, WindowsTakesLibraryPathsAsTheyAre) {
  CodePageOverride cp(932);
  EXPECT_EQ(NativePath("a\\b/c\\"), "a\\b/c\\");
  EXPECT_EQ(NativePath("dir\\\x95\x5C\\x"), "dir\\\x95\x5C\\x");
  EXPECT_EQ(NativePath(""), "");
  EXPECT_EQ(NativePath(nullptr), "");
}
#else
TEST(NativePathTest, BackslashesBecomeSlashesExceptTrailBytes) {
  CodePageOverride cp(932);
  EXPECT_EQ(NativePath("a\\b/c\\"), "a/b/c/");
  // Three bytes have the value of '\', but the middle one follows the lead byte 0x95 and must
  // stay, or the name would change.
  EXPECT_EQ(NativePath("dir\\\x95\x5C\\x"), "dir/\x95\x5C/x");
  EXPECT_EQ(NativePath(""), "");
  EXPECT_EQ(NativePath(nullptr), "");
}

// A code page without lead bytes: every backslash becomes a slash.
TEST(NativePathTest, EveryBackslashBecomesASlashWithoutLeadBytes) {
  CodePageOverride cp(kUtf8CodePage);
  EXPECT_EQ(NativePath("a\\b/c\\"), "a/b/c/");
  // The same bytes now give two slashes in a row, because 0x95 no longer protects the 0x5C after
  // it.
  EXPECT_EQ(NativePath("dir\\\x95\x5C\\x"), "dir/\x95//x");
  // Separators are converted one for one; a doubled one is not merged.
  EXPECT_EQ(NativePath("\\\\"), "//");
  EXPECT_EQ(NativePath(""), "");
}
#endif

TEST(CodePageTest, CLocaleCountsAsUtf8AndADoubleByteOverrideDoesNot) {
#ifndef _WIN32
  // The tests run in the C locale, whose names are bytes taken as UTF-8.
  EXPECT_TRUE(CodePageIsUtf8());
  EXPECT_EQ(CodePageCharset(), "UTF-8");
#endif
  {
    CodePageOverride cp(kUtf8CodePage);
    EXPECT_TRUE(CodePageIsUtf8());
    // UTF-8 characters can take several bytes, yet the multi-byte tests answer only for code pages
    // with lead bytes, so UTF-8 counts as single-byte here.
    EXPECT_FALSE(hxIsMultiByteCharSet());
  }
  CodePageOverride cp(932);
  EXPECT_FALSE(CodePageIsUtf8());
  EXPECT_EQ(CodePageCharset(), "CP932");
}

TEST(TextConversionTest, Utf8BecomesTheCodePageOrQuestionMarksWhereItCannot) {
  struct Case {
    int codePage;
    const char* utf8;
    bool converted;
    const char* expected;
  } cases[] = {
      {kUtf8CodePage, "caf\xC3\xA9/\xF0\x9F\x98\x80", true, "caf\xC3\xA9/\xF0\x9F\x98\x80"},
      {932, "\xE6\x97\xA5\xE6\x9C\xAC.txt", true, "\x93\xFA\x96\x7B.txt"},
      // U+30BD, katakana SO, whose trail byte in code page 932 is '\'.
      {932, "d/\xE3\x82\xBD", true, "d/\x83\x5C"},
      {932,
       "a\xF0\x9F\x98\x80"
       "b\xC3\xA9",
       false, "a?b?"},
      {932, "", true, ""},
      {936, "\xE4\xB8\xAD", true, "\xD6\xD0"},
  };
  for (const Case& c : cases) {
    CodePageOverride cp(c.codePage);
    std::string out;
    // A false result still fills the output. Each character that the code page lacks becomes one
    // '?', whatever its length: the four bytes F0 9F 98 80 and the two bytes C3 A9 give one each,
    // hence "a?b?". With UTF-8 as the code page, the text comes through unchanged.
    EXPECT_EQ(Utf8ToCodePage(c.utf8, out), c.converted) << c.utf8;
    EXPECT_EQ(out, c.expected) << c.utf8;
  }
}

}  // namespace
}  // namespace zef
