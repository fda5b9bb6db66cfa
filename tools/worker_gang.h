// A few threads of the tool's own that share out a list of independent
// tasks with the thread that asks: the walk of the sources uses them to
// examine the files of a folder at once, where one thread waits on one
// system call after another.
#ifndef ZEF_TOOLS_WORKER_GANG_H
#define ZEF_TOOLS_WORKER_GANG_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zef::tool {

class WorkerGang {
 public:
  // threads counts the caller too: 1 starts none, 0 one per core. They
  // are started on the first list long enough to share; each runs onStart
  // first.
  explicit WorkerGang(unsigned threads, std::function<void()> onStart = nullptr);
  ~WorkerGang();
  WorkerGang(const WorkerGang&) = delete;
  WorkerGang& operator=(const WorkerGang&) = delete;

  // Runs task(i) for every i below count, in no particular order, on the
  // gang and the caller; returns when all have ended. The first exception
  // of a task is thrown here once all have ended.
  void ForEach(size_t count, const std::function<void(size_t)>& task);

 private:
  void StartThreads();
  void Work();
  // Takes tasks of the current list until none is left.
  void Drain(const std::function<void(size_t)>& task, size_t count);

  unsigned wanted_;  // threads beside the caller
  std::function<void()> onStart_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(size_t)>* task_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  unsigned long long round_ = 0;  // lists handed out so far
  unsigned busy_ = 0;             // threads of the gang in a list
  bool stopping_ = false;
  std::exception_ptr failure_;
};

}  // namespace zef::tool

#endif
