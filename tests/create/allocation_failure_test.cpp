// Allocation failures in a build: the one-call build answers false or lets
// std::bad_alloc through, and leaves no archive, no working file and no
// open file behind. The program's operator new fails on demand
// (support/failing_allocation).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "create/archive_check.h"
#include "create/build_helpers.h"
#include "support/channel_capture.h"
#include "support/failing_allocation.h"
#include "support/test_support.h"
#include "zefarchiver/writer.h"

namespace zef {
namespace {

TEST(CreateAllocationFailureTest, OneCallBuildFailsOrRethrowsAndLeavesNothing) {
  test::TempDir dir;
  test::ScopedChdir cd(dir.path());
  test::MakeDirs("src/sub");
  test::WriteFile("src/a.txt", "alpha");
  test::WriteFile("src/sub/b.bin", std::string(20000, 'b'));
  const char* sources[] = {"src", "src/a.txt", "src\\sub\\b.bin"};
  const char* names[] = {"", "a.txt", "b.bin"};
  const int thrown = test::FailEachAllocation([&] {
    struct LeftOver {
      // Looks at the folder however the build ended (returned or threw),
      // with no allocation failing meanwhile; only a build that succeeded
      // leaves anything, and that is removed for the next run.
      ~LeftOver() {
        const long pending = test::allocationsBeforeFailure;
        test::allocationsBeforeFailure = -1;
        const std::vector<std::string> left = test::FolderNames(".");
        if (left.size() > 1) {
          EXPECT_TRUE(built) << "left behind: " << left[0] << ", " << left[1];
          std::remove("app.zef");
        }
        test::allocationsBeforeFailure = pending;
      }
      bool built = false;
    } leftOver;
    leftOver.built = zefCreateZipFile("app", sources, names, 3);
  });
  EXPECT_GT(thrown, 0);
  ASSERT_TRUE(zefCreateZipFile("app", sources, names, 3));
  ZEF_EXPECT_UNZIP_ACCEPTS("app.zef");
}

TEST(CreateAllocationFailureTest, NoCopyBufferIsAMemoryError) {
  test::TempDir dir;
  test::ScopedChdir cd(dir.path());
  test::WriteFile("a.txt", "alpha");
  const char* sources[] = {"a.txt"};
  test::ChannelCapture capture;
  test::failingSize = 16384;  // the size of the build's copy buffer
  const bool built = zefCreateZipFile("app", sources, sources, 1);
  test::failingSize = 0;
  EXPECT_FALSE(built);
  EXPECT_EQ(capture.ErrorText(), "Error allocating memory\n");
  EXPECT_EQ(test::FolderNames("."), std::vector<std::string>{"a.txt"});
}

}  // namespace
}  // namespace zef
