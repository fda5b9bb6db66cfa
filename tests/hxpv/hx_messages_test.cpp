/*
 * Checks how message texts are looked up, formatted and cut to size, and which locale and charset
 * names count as Japanese or Shift_JIS. The fixture registers a three-message catalog in English
 * and Japanese, a test sets the locale override where the language matters, and a variadic helper
 * formats into a local buffer. The registered tables and the override live outside the tests, so
 * the fixture takes back the primary table and the override after each of them. The remaining
 * tests call the output and name functions directly and need no fixture.
 */
#include "hxpv/hx_messages.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/message_locale.h"

namespace zef {
namespace {

// A small catalog of its own facility, so these tests do not depend on the
// library's catalog.
constexpr uint32_t kFacility = 0x7E;
constexpr uint32_t kPlain = 0x7E0001;
constexpr uint32_t kTwo = 0x7E0002;
constexpr uint32_t kNoJapanese = 0x7E0003;
// The names and both text lists run parallel to this one, so position 1 is kTwo in all of them.
// The end mark closes the list but is not counted: kCount stays 3.
constexpr uint32_t kIdentifiers[] = {kPlain, kTwo, kNoJapanese, kMessageTableEnd};
constexpr const char* kNames[] = {"PLAIN", "TWO", "NO_JAPANESE"};
// The Japanese text for kTwo names its arguments as %1 and %2, which carry no type. That the first
// is a string and the second an int is written only here.
constexpr const char* kEnglish[] = {"plain text", "file '%s' code %d, 100%%", "only '%s'"};
constexpr const char* kJapanese[] = {"ja plain", "ja code %2 for '%1' 100%%", ""};
constexpr uint32_t kFacilities[] = {kFacility, kMessageTableEnd};
constexpr uint32_t kCount = 3;
// Each array in the language table has one entry per facility. With a single facility, the address
// of one pointer, or of kCount, serves as an array of length one.
const uint32_t* const kIdentifierArray = kIdentifiers;
const char* const* const kJapaneseArray = kJapanese;
const HxPrimaryMessageTable kPrimary = {kCount, kFacility, kIdentifiers, kNames, kEnglish, ""};
const HxLanguageTable kLanguage = {kFacilities, &kIdentifierArray, &kJapaneseArray, &kCount};

// The compiler does not check the variable arguments, so callers must pass the types the English
// text names: for kTwo a const char* and then an int.
int Format(char* buffer, size_t size, uint32_t id, ...) {
  va_list args;
  va_start(args, id);
  const int length = hx_vsprintm(hxGetMessageContext(), buffer, size, id, args);
  va_end(args);
  return length;
}

class HxMessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    hx_mem_add_primary_message_table(hxGetMemoryContext(), &kPrimary);
    hx_mem_add_language(hxGetMemoryContext(), "ja", &kLanguage);
  }
  // The override would otherwise carry over into the next test.
  void TearDown() override {
    hx_mem_remove_primary_message_table(hxGetMemoryContext(), &kPrimary);
    SetMessageLocaleOverride(nullptr);
  }
};

TEST_F(HxMessagesTest, EnglishByDefault) {
  SetMessageLocaleOverride("C");
  char buffer[64];
  // The length leaves out the terminator and counts '%%' as one character: 6 + 5 + 7 + 2 + 6 = 26.
  EXPECT_EQ(Format(buffer, sizeof buffer, kTwo, "a.txt", -3), 26);
  EXPECT_STREQ(buffer, "file 'a.txt' code -3, 100%");
}

TEST_F(HxMessagesTest, JapaneseTakesArgumentsByPosition) {
  SetMessageLocaleOverride("ja_JP.SJIS");
  char buffer[64];
  Format(buffer, sizeof buffer, kTwo, "a.txt", -3);
  // The text wants the second argument first, but a va_list is read forward only, so the string
  // has to be passed over before -3 can be printed.
  EXPECT_STREQ(buffer, "ja code -3 for 'a.txt' 100%");
  Format(buffer, sizeof buffer, kPlain);
  EXPECT_STREQ(buffer, "ja plain");
}

#ifdef _WIN32
// Without an override the language is the user's UI language and the texts
// come in the ANSI code page: under Wine, LANG=ja_JP.UTF-8 gives Japanese in
// code page 932, LANG=C.UTF-8 English in 1252.
TEST_F(HxMessagesTest, WindowsFollowsTheUiLanguageAndTheAnsiCodePage) {
  SetMessageLocaleOverride(nullptr);
  const std::string name = SystemMessageLocaleName();
  const bool japanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
  EXPECT_EQ(IsJapaneseLocaleName(name), japanese) << name;
  EXPECT_EQ(LocaleCharset(name), "CP" + std::to_string(GetACP())) << name;
  char buffer[64];
  Format(buffer, sizeof buffer, kTwo, "a.txt", -3);
  // The stored Japanese texts are Shift_JIS: shown as they are in code page
  // 932; a Japanese UI over another code page cannot show them and reads
  // English.
  if (japanese && GetACP() == 932) {
    EXPECT_STREQ(buffer, "ja code -3 for 'a.txt' 100%");
  } else if (!japanese) {
    EXPECT_STREQ(buffer, "file 'a.txt' code -3, 100%");
  }
}
#endif

TEST_F(HxMessagesTest, MissingJapaneseTextFallsBackToEnglish) {
  SetMessageLocaleOverride("ja_JP.SJIS");
  char buffer[64];
  Format(buffer, sizeof buffer, kNoJapanese, "x");
  EXPECT_STREQ(buffer, "only 'x'");
}

TEST_F(HxMessagesTest, UnknownOrForgottenIdentifiersProduceNothing) {
  char buffer[16] = "untouched";
  // 0x7E0004 lies in the registered facility but past its three messages, while 0x7F0001 has a
  // facility the fixture does not register. The buffer starts filled to show that a failed lookup
  // still writes the terminator.
  EXPECT_EQ(Format(buffer, sizeof buffer, 0x7E0004), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(Format(buffer, sizeof buffer, 0x7F0001), 0);
  // TearDown removes the same table once more, so removing an absent table has to be tolerated.
  hx_mem_remove_primary_message_table(hxGetMemoryContext(), &kPrimary);
  EXPECT_EQ(Format(buffer, sizeof buffer, kPlain), 0);
}

// Every language and every way of running out of room stays inside the
// buffer and keeps the terminator.
TEST_F(HxMessagesTest, TextsAreCutInsideTheBuffer) {
  const std::string long_name(100, 'n');
  for (const char* locale : {"C", "ja_JP.SJIS"}) {
    SetMessageLocaleOverride(locale);
    for (size_t size : {1, 2, 8, 20}) {
      char buffer[32];
      std::memset(buffer, '#', sizeof buffer);
      // At size 20 the English text is cut after 13 of the 100 n's and the Japanese one right
      // after its opening quote, 19 characters each. Size 1 has room for the terminator alone.
      const int length = Format(buffer, size, kTwo, long_name.c_str(), 12345);
      EXPECT_EQ(static_cast<size_t>(length), size - 1) << locale << " " << size;
      EXPECT_EQ(std::strlen(buffer), size - 1) << locale << " " << size;
      for (size_t i = size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << locale << size;
    }
  }
}

TEST(HxPutsTest, WritesToStandardOutput) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(hxPuts("shown\n"), 0);
  // One newline comes back, so hxPuts adds none of its own, unlike puts.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown\n");
  EXPECT_EQ(hxPuts(nullptr), -1);
}

TEST(MessageLocaleTest, JapaneseLocaleNames) {
  for (const char* name : {"ja", "ja_JP", "ja_JP.UTF-8", "ja_JP.eucJP@euro", "Japanese_Japan.932"})
    EXPECT_TRUE(IsJapaneseLocaleName(name)) << name;
  // "jam" shows that the language part must be exactly "ja", not merely begin with it.
  for (const char* name : {"C", "POSIX", "", "jam", "en_US.UTF-8", "de_DE@euro"})
    EXPECT_FALSE(IsJapaneseLocaleName(name)) << name;
}

TEST(MessageLocaleTest, ShiftJisCharsetNames) {
  for (const char* name : {"SJIS", "Shift_JIS", "shift-jis", "CP932", "WINDOWS-31J"})
    EXPECT_TRUE(IsShiftJisCharset(name)) << name;
  for (const char* name : {"UTF-8", "EUC-JP", "CP936", ""})
    EXPECT_FALSE(IsShiftJisCharset(name)) << name;
  // A bare number after the dot, as Windows writes it, gets "CP" put in front.
  EXPECT_EQ(LocaleCharset("Japanese_Japan.932"), "CP932");
}

}  // namespace
}  // namespace zef
