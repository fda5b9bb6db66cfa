/*
 * Checks zefMakePathCanonical, the public call that adds error reporting to the path clean-up. A
 * path that begins with ".." gives an empty result and one error message, and the other paths
 * tested give their result silently. ChannelCapture collects the messages, one new capture per
 * call, so the counts belong to that call alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "paths/library_form.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "zefarchiver/utilities.h"

namespace zef {
namespace {

using test::ChannelCapture;
using test::LibraryForm;
using test::ScopedChdir;
using test::TempDir;

// The path "..%s%d" must appear unchanged in the message, which shows that its text is not taken
// as a format.
TEST(MakePathCanonicalTest, ALeadingDoubleDotIsReportedOnce) {
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"..\\a", "Cannot canonicalize\n '..\\a'\n because it begins with ../.\n"},
      {"..", "Cannot canonicalize\n '..'\n because it begins with ../.\n"},
      {"...x", "Cannot canonicalize\n '...x'\n because it begins with ../.\n"},
      {"..%s%d", "Cannot canonicalize\n '..%s%d'\n because it begins with ../.\n"},
  };
  for (const Case& c : cases) {
    ChannelCapture capture;
    EXPECT_EQ(zefMakePathCanonical(c.path), "") << c.path;
    ASSERT_EQ(capture.errors().size(), 1u) << c.path;
    EXPECT_EQ(capture.errors()[0], c.message);
    EXPECT_TRUE(capture.outputs().empty());
  }
}

TEST(MakePathCanonicalTest, OtherPathsGiveAResultWithoutAMessage) {
  TempDir dir;
  ScopedChdir in(dir.path());
  char native[4096];
  ASSERT_NE(::getcwd(native, sizeof native), nullptr);
  // The real current folder is used here, so results for "." are built at run time. For ".\..\x"
  // the last component is cut off: with "\tmp\t1" the result is "\tmp\x".
  const std::string here = LibraryForm(native);
  struct Case {
    const char* path;
    std::string result;
  } cases[] = {
      {"a\\b\\..\\c", "a\\c"},
      {"C:\\..\\x", "x"},
      {".\\a\\b", here + "\\a\\b"},
      {"a\\.\\b", here + "\\b"},
      {".\\..\\x", LibraryForm(native).substr(0, here.rfind('\\') + 1) + "x"},
      {"", ""},
      {"a/../b", "a/../b"},
  };
  for (const Case& c : cases) {
    ChannelCapture capture;
    EXPECT_EQ(zefMakePathCanonical(c.path), c.result) << c.path;
    EXPECT_TRUE(capture.errors().empty()) << c.path;
  }
}

TEST(MakePathCanonicalTest, OverlongRefusedPathIsReportedWithoutHarm) {
  ChannelCapture capture;
  const std::string path = ".." + std::string(10000, 'x');
  EXPECT_EQ(zefMakePathCanonical(path), "");
  ASSERT_EQ(capture.errors().size(), 1u);
  const std::string start = "Cannot canonicalize\n '..xxx";
  EXPECT_EQ(capture.errors()[0].substr(0, start.size()), start);
  // The path has 10002 bytes and the message is shorter, so the path is cut; only its beginning is
  // compared.
  EXPECT_LT(capture.errors()[0].size(), path.size());
}

}  // namespace
}  // namespace zef
