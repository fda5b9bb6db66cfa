// The tool's own threads that share out independent tasks.
#include "worker_gang.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zef::tool {
namespace {

TEST(WorkerGangTest, EveryTaskRunsOnceOnAnyThreadCountAndLength) {
  const struct {
    unsigned threads;
    size_t count;
  } cases[] = {{1, 0}, {1, 100}, {2, 1}, {2, 15}, {2, 16}, {4, 17}, {4, 1000}, {8, 3}, {0, 500}};
  for (const auto& c : cases) {
    WorkerGang gang(c.threads);
    // Twice: a second list goes to threads that are there already.
    for (int round = 0; round < 2; ++round) {
      std::vector<std::atomic<int>> runs(c.count);
      gang.ForEach(c.count, [&runs](size_t i) { runs[i].fetch_add(1); });
      for (size_t i = 0; i < c.count; ++i) {
        EXPECT_EQ(runs[i].load(), 1)
            << c.threads << " threads, " << c.count << " tasks, task " << i;
      }
    }
  }
}

// One thread starts none; a short list is the caller's alone.
TEST(WorkerGangTest, OneThreadOrAShortListStartsNoThread) {
  for (unsigned threads : {1u, 4u}) {
    std::atomic<int> started{0};
    WorkerGang gang(threads, [&started] { started.fetch_add(1); });
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    gang.ForEach(threads == 1 ? 1000 : 15, [&](size_t) {
      if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
    });
    EXPECT_EQ(elsewhere.load(), 0) << threads;
    EXPECT_EQ(started.load(), 0) << threads;
  }
}

TEST(WorkerGangTest, EachThreadOfTheGangRunsItsStartFirst) {
  std::atomic<int> started{0};
  {
    WorkerGang gang(4, [&started] { started.fetch_add(1); });
    gang.ForEach(100, [](size_t) {});
    gang.ForEach(100, [](size_t) {});
  }
  EXPECT_EQ(started.load(), 3);
}

// A task that throws: the others still run, the exception reaches the
// caller, and the gang takes the next list.
TEST(WorkerGangTest, AFailingTaskIsThrownToTheCallerOnceAllHaveEnded) {
  WorkerGang gang(4);
  std::atomic<int> ran{0};
  EXPECT_THROW(gang.ForEach(200,
                            [&ran](size_t i) {
                              ran.fetch_add(1);
                              if (i == 50) throw std::runtime_error("task 50");
                            }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 200);
  ran = 0;
  gang.ForEach(200, [&ran](size_t) { ran.fetch_add(1); });
  EXPECT_EQ(ran.load(), 200);
}

}  // namespace
}  // namespace zef::tool
