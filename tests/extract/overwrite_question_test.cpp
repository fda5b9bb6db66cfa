// The overwrite question, answered through standard input.
#include <gtest/gtest.h>

#include <string>

#include "extract/extract_fixtures.h"
#include "extract/unzip_driver.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "support/zip_builder.h"

namespace zef {
namespace {

using test::BuildZip;
using test::ChannelCapture;
using test::MakeStored;
using test::ReadFile;
using test::ScopedChdir;
using test::ScopedStdin;
using test::TempDir;
using test::WriteFile;

// The whole text is spelled out here, so the tests can count questions by joining copies of it.
std::string Question(const std::string& path) {
  return "The file '" + path + "' exists. Overwrite ? [y]es, [n]o, [A]ll:\n";
}

// Both one.txt and two.txt exist before extraction and three.txt does not. Each row feeds an input
// and checks the resulting files, the exact questions asked and the driver's overwrite setting
// afterwards.
TEST(OverwriteQuestionTest, AnswersFromStandardInput) {
  const struct {
    const char* input;
    // True closes standard input instead of leaving it empty. Both must count as having no answer.
    bool closed;
    const char* one;  // contents of one.txt afterwards
    const char* two;
    std::string questions;
    // Answering A or a turns on overwriting in the driver itself, so two.txt is replaced without a
    // question. Running out of answers does not turn it on.
    bool overwriteAfter;
  } cases[] = {
      {"y\ny\n", false, "new 1", "new 2", Question("one.txt") + Question("two.txt"), false},
      {"n\nN\n", false, "old 1", "old 2", Question("one.txt") + Question("two.txt"), false},
      {"A\n", false, "new 1", "new 2", Question("one.txt"), true},
      {"a\n", false, "new 1", "new 2", Question("one.txt"), true},
      // One character per question; the rest of the line waits for the next.
      {"yn\n", false, "new 1", "old 2", Question("one.txt") + Question("two.txt"), false},
      {"  \n\tY\n n", false, "new 1", "old 2", Question("one.txt") + Question("two.txt"), false},
      // An unknown answer asks again.
      {"x\n?\ny\nn\n", false, "new 1", "old 2",
       Question("one.txt") + Question("one.txt") + Question("one.txt") + Question("two.txt"),
       false},
      // No answer left: this and every later existing target is kept, and
      // the question is not asked again.
      {"", false, "old 1", "old 2", Question("one.txt"), false},
      {"x\n", false, "old 1", "old 2", Question("one.txt") + Question("one.txt"), false},
      {"", true, "old 1", "old 2", Question("one.txt"), false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zef", BuildZip({MakeStored("one.txt", "new 1"), MakeStored("two.txt", "new 2"),
                                   MakeStored("three.txt", "new 3")}));
    WriteFile("one.txt", "old 1");
    WriteFile("two.txt", "old 2");
    UnzipDriver driver(false, true);
    ASSERT_EQ(driver.OpenInFolder("app", "", false, true), 0);
    ChannelCapture capture;
    int32_t result;
    {
      // With "  \n\tY\n n" blanks and line ends are skipped, so Y answers for one.txt and n for
      // two.txt.
      ScopedStdin input(c.input, c.closed);
      result = driver.ExtractAll(true);
    }
    // Keeping an existing file is not a failure: the result is 0 even when both are kept.
    EXPECT_EQ(result, 0) << c.input;
    EXPECT_EQ(ReadFile("one.txt"), c.one) << c.input;
    EXPECT_EQ(ReadFile("two.txt"), c.two) << c.input;
    // A target that does not exist is written without a question.
    EXPECT_EQ(ReadFile("three.txt"), "new 3") << c.input;
    // Comparing the full text also checks the number of questions. "x\n?\ny\nn\n" asks three times
    // about one.txt, for x, ? and y, and once about two.txt.
    EXPECT_EQ(capture.ErrorText(), c.questions) << c.input;
    EXPECT_EQ(driver.GetOverwrite(), c.overwriteAfter) << c.input;
  }
}

// The question shows the path to be written, including the extraction folder, rather than the name
// stored in the archive. It is also asked when a single entry is extracted by name.
TEST(OverwriteQuestionTest, QuestionNamesTheTargetPath) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("sub/one.txt", "new")}));
  test::MakeDirs("out/sub");
  WriteFile("out/sub/one.txt", "old");
  UnzipDriver driver(false, true);
  ASSERT_EQ(driver.OpenInFolder("app", "out/", false, true), 0);
  ChannelCapture capture;
  {
    ScopedStdin input("y\n");
    EXPECT_EQ(driver.ExtractEntry("sub/one.txt", true), 0);
  }
  EXPECT_EQ(capture.ErrorText(), Question("out/sub/one.txt"));
  EXPECT_EQ(ReadFile("out/sub/one.txt"), "new");
}

}  // namespace
}  // namespace zef
