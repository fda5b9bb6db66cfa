#include "zip/block_pipeline.h"

#include <new>
#include <system_error>

namespace zef {
namespace {

// The work queued for each awake worker before another is woken, in bytes
// of input: the time to compress a block goes with its size. Each block
// counts for a little more than its data, so that empty ones add up too.
constexpr uint64_t kWakeWork = 40 << 10;
constexpr uint64_t kBlockWork = 1 << 10;

}  // namespace

BlockPipeline::BlockPipeline() = default;

BlockPipeline::~BlockPipeline() { Stop(); }

bool BlockPipeline::Start(unsigned workers) {
  // Two more full-size blocks than workers: one being filled and one being
  // written while every worker has one. Without workers each block is
  // written as soon as it is submitted: one is enough.
  const size_t large = workers == 0 ? 1 : size_t{workers} + 2;
  const size_t small = size_t{workers} * 4;
  try {
    order_.reset(new DataBlock*[large + small]());
    for (size_t i = 0; i < large + small; ++i) {
      slots_.emplace_back(new DataBlock);
      if (!slots_.back()->Allocate(i < large ? kDataBlockSize : kSmallBlockSize)) {
        slots_.clear();
        return false;
      }
      (i < large ? freeLarge_ : freeSmall_).push_back(slots_.back().get());
    }
    if (workers == 0) inline_.reset(new BlockCompressor);
  } catch (const std::bad_alloc&) {
    slots_.clear();
    return false;
  }
  for (unsigned i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::exception&) {
      break;  // fewer threads (std::system_error, std::bad_alloc)
    }
  }
  if (workers_.empty() && !inline_) {
    try {
      inline_.reset(new BlockCompressor);
    } catch (const std::bad_alloc&) {
      slots_.clear();
      return false;
    }
  }
  return true;
}

DataBlock* BlockPipeline::Next(size_t limit) {
  // A small block may take a full-size one when no small one is free.
  std::vector<DataBlock*>& from =
      limit <= kSmallBlockSize && !freeSmall_.empty() ? freeSmall_ : freeLarge_;
  if (from.empty()) return nullptr;
  filling_ = from.back();
  from.pop_back();
  return filling_;
}

void BlockPipeline::Submit() {
  DataBlock* block = filling_;
  filling_ = nullptr;
  const size_t position = submitted_ % slots_.size();
  if (workers_.empty()) {
    // Stopped workers leave no compressor: the block fails.
    if (inline_) {
      inline_->Compress(*block);
    } else {
      block->failed = true;
    }
    block->done = true;
    order_[position] = block;
    ++submitted_;
    return;
  }
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    block->done = false;
    order_[position] = block;
    ++submitted_;
    // A worker that is awake takes what is queued before it sleeps. Waking
    // one costs the caller a system call, about as much as reading a small
    // file: small blocks wake one only once a batch of work is queued for
    // each awake worker and one more, and a woken worker wakes the next
    // itself (Work). A large block is worth a worker of its own.
    queuedWork_ += block->size + kBlockWork;
    wake = block->size > kSmallBlockSize || queuedWork_ >= (awake_ + 1) * kWakeWork;
  }
  if (wake) work_.notify_one();
}

DataBlock* BlockPipeline::Oldest(bool wait) {
  const size_t position = released_ % slots_.size();
  if (workers_.empty()) return order_[position];
  std::unique_lock<std::mutex> lock(mutex_);
  DataBlock* block = order_[position];
  if (!block->done) {
    if (!wait) return nullptr;
    // Blocks short of a batch may be queued with every worker asleep; the
    // caller does nothing else until they are done.
    if (taken_ < submitted_) work_.notify_all();
    finished_.wait(lock, [&] { return block->done; });
  }
  return block;
}

void BlockPipeline::Release() {
  DataBlock* block = nullptr;
  if (workers_.empty()) {
    block = order_[released_ % slots_.size()];
    ++released_;
  } else {
    std::lock_guard<std::mutex> lock(mutex_);
    block = order_[released_ % slots_.size()];
    ++released_;
  }
  (block->capacity == kDataBlockSize ? freeLarge_ : freeSmall_).push_back(block);
}

void BlockPipeline::Work() {
  BlockCompressor compressor;
  std::unique_lock<std::mutex> lock(mutex_);
  ++awake_;
  for (;;) {
    while (!stopping_ && taken_ == submitted_) {
      --awake_;
      work_.wait(lock);
      ++awake_;
    }
    if (stopping_) return;
    DataBlock& block = *order_[taken_++ % slots_.size()];
    queuedWork_ -= block.size + kBlockWork;
    // More queued than the awake workers will take soon: another is woken
    // here, at this thread's cost rather than the caller's.
    const bool wakeAnother = queuedWork_ >= awake_ * kWakeWork;
    lock.unlock();
    if (wakeAnother) work_.notify_one();
    compressor.Compress(block);
    lock.lock();
    block.done = true;
    finished_.notify_all();
  }
}

void BlockPipeline::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  // What was submitted is dropped.
  while (released_ < submitted_) Release();
}

}  // namespace zef
