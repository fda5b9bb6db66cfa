// The code page and the message language follow the locales the host sets.
// The Japanese locales are compiled into a temporary folder with localedef
// and found through LOCPATH, so nothing has to be installed.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "hxpv/hx_multibyte.h"
#include "platform/code_page.h"
#include "platform/text_conversion.h"
#include "reporting/message_emitter.h"
#include "support/channel_capture.h"
#include "support/test_support.h"

// glibc's newlocale does not free the search list it builds from LOCPATH;
// only these tests set LOCPATH.
extern "C" const char* __lsan_default_suppressions();
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:__argz_add_sep\n";
}

namespace zef {
namespace {

const char kExistsUtf8[] = "ファイル 'a.txt' は存在します。上書きしますか?[y]es, [n]o, [A]ll:\n";

class HostLocaleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempDir();
    setenv("LOCPATH", folder_->path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("LOCPATH");
    delete folder_;
    folder_ = nullptr;
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  // Makes ja_JP.<charmap> and sets the locale category to it, as a host
  // would; false when the locale cannot be made here.
  static bool Use(int category, const std::string& charmap) {
    const std::string name = "ja_JP." + charmap;
    if (!test::PathExists(*folder_ / name) && test::HaveProgram("localedef")) {
      // localedef answers 1 for the warning that Shift_JIS is not ASCII
      // compatible; whether the locale is usable is for setlocale to say.
      test::RunCommand("localedef -c -i ja_JP -f " + charmap + " " +
                       test::ShellQuote(*folder_ / name));
    }
    return std::setlocale(category, name.c_str()) != nullptr;
  }

  static std::string EmittedFileExists() {
    test::ChannelCapture capture;
    GetMessageEmitter().Emit(GetErrorStream(), UNZIPDRIVER_FILE_EXISTS, "a.txt");
    return capture.ErrorText();
  }

  static test::TempDir* folder_;
};

test::TempDir* HostLocaleTest::folder_ = nullptr;

TEST_F(HostLocaleTest, Utf8LocaleIsSingleByteAndGetsUtf8Japanese) {
  if (!Use(LC_ALL, "UTF-8")) GTEST_SKIP() << "cannot make the ja_JP.UTF-8 locale";
  EXPECT_EQ(CurrentCodePage(), 0);
  EXPECT_TRUE(CodePageIsUtf8());
  EXPECT_FALSE(hxIsMultiByteCharSet());
  EXPECT_FALSE(hxIsMultiByteLead(0xE3));
  EXPECT_EQ(EmittedFileExists(), kExistsUtf8);
}

TEST_F(HostLocaleTest, ShiftJisLocaleIsCodePage932AndGetsTheStoredText) {
  if (!Use(LC_ALL, "SHIFT_JIS")) GTEST_SKIP() << "cannot make the ja_JP.SHIFT_JIS locale";
  EXPECT_EQ(CurrentCodePage(), 932);
  EXPECT_TRUE(hxIsMultiByteCharSet());
  EXPECT_TRUE(hxIsMultiByteLead(0x83));
  EXPECT_FALSE(hxIsMultiByteLead(0x5C));
  TextConverter toShiftJis("UTF-8", "CP932");
  char expected[256];
  ASSERT_TRUE(toShiftJis.Convert(kExistsUtf8, expected, sizeof expected));
  EXPECT_EQ(EmittedFileExists(), expected);

  // Entry names follow the locale's character set as well.
  EXPECT_FALSE(CodePageIsUtf8());
  std::string name;
  EXPECT_TRUE(Utf8ToCodePage("\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x82\xBD", name));
  EXPECT_EQ(name, "\x93\xFA\x96\x7B/\x83\x5C");
}

TEST_F(HostLocaleTest, OnlyTheMessageLocaleDecidesTheLanguage) {
  if (!Use(LC_MESSAGES, "UTF-8")) GTEST_SKIP() << "cannot make the ja_JP.UTF-8 locale";
  EXPECT_EQ(CurrentCodePage(), 0);
  EXPECT_EQ(EmittedFileExists(), kExistsUtf8);

  std::setlocale(LC_MESSAGES, "C");
  ASSERT_TRUE(Use(LC_CTYPE, "UTF-8"));
  EXPECT_EQ(EmittedFileExists(), "The file 'a.txt' exists. Overwrite ? [y]es, [n]o, [A]ll:\n");
}

}  // namespace
}  // namespace zef
