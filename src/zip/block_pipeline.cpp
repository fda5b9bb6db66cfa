#include "zip/block_pipeline.h"

#include <new>
#include <system_error>

namespace zef {

BlockPipeline::BlockPipeline() = default;

BlockPipeline::~BlockPipeline() { Stop(); }

bool BlockPipeline::Start(unsigned workers) {
  // Two more blocks than workers: one being filled and one being written
  // while every worker has one.
  const size_t count = workers == 0 ? 1 : size_t{workers} + 2;
  try {
    done_.reset(new bool[count]());
    for (size_t i = 0; i < count; ++i) {
      slots_.emplace_back(new DataBlock);
      if (!slots_.back()->Allocate()) {
        slots_.clear();
        return false;
      }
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

DataBlock* BlockPipeline::Next() {
  if (submitted_ - released_ >= slots_.size()) return nullptr;
  return slots_[submitted_ % slots_.size()].get();
}

void BlockPipeline::Submit() {
  const size_t slot = submitted_ % slots_.size();
  if (workers_.empty()) {
    // Stopped workers leave no compressor: the block fails.
    if (inline_) {
      inline_->Compress(*slots_[slot]);
    } else {
      slots_[slot]->failed = true;
    }
    done_[slot] = true;
    ++submitted_;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_[slot] = false;
    ++submitted_;
  }
  work_.notify_one();
}

DataBlock* BlockPipeline::Oldest(bool wait) {
  const size_t slot = released_ % slots_.size();
  if (workers_.empty()) return slots_[slot].get();
  std::unique_lock<std::mutex> lock(mutex_);
  if (!done_[slot]) {
    if (!wait) return nullptr;
    finished_.wait(lock, [&] { return done_[slot]; });
  }
  return slots_[slot].get();
}

void BlockPipeline::Release() {
  if (workers_.empty()) {
    done_[released_ % slots_.size()] = false;
    ++released_;
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  done_[released_ % slots_.size()] = false;
  ++released_;
}

void BlockPipeline::Work() {
  BlockCompressor compressor;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || taken_ < submitted_; });
    if (stopping_) return;
    const size_t slot = taken_++ % slots_.size();
    DataBlock& block = *slots_[slot];
    lock.unlock();
    compressor.Compress(block);
    lock.lock();
    done_[slot] = true;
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
  released_ = submitted_;
}

}  // namespace zef
