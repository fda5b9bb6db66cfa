// zef create -T: the archive is the same file for every thread count, and
// the peers read it.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "support/zip_peers.h"
#include "tools/zef_run.h"

namespace zef::test {
namespace {

// Words, so that large files take several blocks that compress well.
std::string Text(size_t size, unsigned seed) {
  static const char* const kWords[] = {"alpha ", "beta\n", "gamma ", "delta ", "0x7f, ", "{}\n"};
  std::string text;
  unsigned state = seed * 2654435761u + 7;
  while (text.size() < size) {
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same text on every run.
    state = state * 1664525u + 1013904223u;
    // The high bits choose the word, since the low bits of such a generator repeat after a few
    // steps.
    text += kWords[(state >> 16) % 6];
  }
  // The last word can overshoot; the cut makes the length exact.
  text.resize(size);
  return text;
}

TEST(ZefCreateThreadsTest, EveryThreadCountMakesTheSameArchive) {
  TempDir dir;
  MakeDirs(dir / "tree/sub");
  WriteFile(dir / "tree/large.txt", Text(3 * 1048576 + 17, 1));
  WriteFile(dir / "tree/sub/medium.txt", Text(200000, 2));
  for (unsigned i = 0; i < 40; ++i) {
    // Sizes run from 0 (an empty file) to 3783 bytes, each with its own seed.
    WriteFile(dir / ("tree/sub/small-" + std::to_string(i) + ".txt"), Text(i * 97, i + 3));
  }
  const ZefRun one = RunZef(dir, "create -q -T1 one.zip tree");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  // The empty string leaves the thread count to the tool's default.
  for (const char* args : {"-T2", "-T8", "--threads 3", ""}) {
    SCOPED_TRACE(args);
    const ZefRun more = RunZef(dir, std::string("create -q ") + args + " more.zip tree");
    ASSERT_EQ(more.exitCode, 0) << more.err;
    // A plain comparison keeps megabytes of binary out of a failure message.
    EXPECT_TRUE(ReadFile(dir / "more.zip") == ReadFile(dir / "one.zip"));
  }
  if (MissingPeerCheckers().empty()) {
    // This is the archive of the last round, made without -T.
    EXPECT_EQ(PeerComplaints(dir / "more.zip"), "");
  }
  const ZefRun refused = RunZef(dir, "create -T x.zip tree");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("option -T needs a number of threads"), std::string::npos)
      << refused.err;
}

}  // namespace
}  // namespace zef::test
