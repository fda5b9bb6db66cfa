#include "worker_gang.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace zef::tool {
namespace {

// Fewer tasks than this are run by the caller alone: waking the gang
// would cost more than it saves.
constexpr size_t kShortestShared = 16;

}  // namespace

WorkerGang::WorkerGang(unsigned threads, std::function<void()> onStart)
    : onStart_(std::move(onStart)) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  wanted_ = threads - 1;
}

WorkerGang::~WorkerGang() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerGang::ForEach(size_t count, const std::function<void(size_t)>& task) {
  if (count >= kShortestShared) StartThreads();
  if (threads_.empty() || count < kShortestShared) {
    for (size_t i = 0; i < count; ++i) task(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    count_ = count;
    next_.store(0);
    ++round_;
  }
  wake_.notify_all();
  Drain(task, count);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  task_ = nullptr;
  count_ = 0;
  if (failure_) {
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    std::rethrow_exception(failure);
  }
}

// Started late, so a walk of small folders only never starts any; before
// a list is handed out, so that none is left to threads that could not
// be started. The system may refuse some: the gang does without them.
void WorkerGang::StartThreads() {
  try {
    while (threads_.size() < wanted_) threads_.emplace_back([this] { Work(); });
  } catch (const std::exception&) {
    // std::system_error, or std::bad_alloc from the vector's growth.
    wanted_ = static_cast<unsigned>(threads_.size());
  }
}

void WorkerGang::Work() {
  if (onStart_) onStart_();
  unsigned long long seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
    if (stopping_) return;
    seen = round_;
    // A thread that wakes after its list has ended finds nothing to take.
    if (task_ == nullptr) continue;
    const std::function<void(size_t)>& task = *task_;
    const size_t count = count_;
    ++busy_;
    lock.unlock();
    Drain(task, count);
    lock.lock();
    if (--busy_ == 0) done_.notify_one();
  }
}

void WorkerGang::Drain(const std::function<void(size_t)>& task, size_t count) {
  for (size_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) {
    try {
      task(i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }
}

}  // namespace zef::tool
