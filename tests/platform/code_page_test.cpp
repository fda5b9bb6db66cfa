#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "platform/hx_multibyte.h"
#include "platform/native_path.h"

namespace zef {
namespace {

class CodePageOverride {
 public:
  explicit CodePageOverride(int codePage) { SetCodePageOverride(codePage); }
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
    EXPECT_EQ(hxMultiByteNextChar(text), text + 2);
  }
  CodePageOverride cp(0);
  EXPECT_FALSE(hxIsMultiByteCharSet());
  EXPECT_FALSE(hxIsMultiByteLead(0x83));
}

TEST(CodePageTest, StrChrSkipsTrailBytes) {
  const char text[] =
      "\x95\x5C"
      "a\\b";  // a double-byte character whose trail byte is '\'
  {
    CodePageOverride cp(932);
    EXPECT_EQ(hxMultiByteStrChr(text, '\\'), text + 3);
  }
  CodePageOverride cp(0);
  EXPECT_EQ(hxMultiByteStrChr(text, '\\'), text + 1);
  EXPECT_EQ(hxMultiByteStrChr(text, 'z'), nullptr);
}

TEST(NativePathTest, BackslashesBecomeSlashesExceptTrailBytes) {
  CodePageOverride cp(932);
  EXPECT_EQ(NativePath("a\\b/c\\"), "a/b/c/");
  EXPECT_EQ(NativePath("dir\\\x95\x5C\\x"), "dir/\x95\x5C/x");
  EXPECT_EQ(NativePath(""), "");
  EXPECT_EQ(NativePath(nullptr), "");
}

}  // namespace
}  // namespace zef
