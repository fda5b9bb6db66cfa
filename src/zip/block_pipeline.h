// Blocks compressed on worker threads and handed back in the order they
// were submitted. Without workers each block is compressed by Submit on the
// caller's thread, so a build that asks for one thread starts none. The
// blocks are made when the pipeline starts, so memory is fixed whatever the
// data: a few full-size blocks (two more than workers) and more small ones,
// so that small files keep every worker busy while a large one is at the
// front.
#ifndef ZEF_ZIP_BLOCK_PIPELINE_H
#define ZEF_ZIP_BLOCK_PIPELINE_H

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "zip/block_deflate.h"

namespace zef {

class BlockPipeline {
 public:
  BlockPipeline();
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;
  // Stops the workers; blocks not taken back are dropped.
  ~BlockPipeline();

  // Allocates the ring and starts up to workers threads (fewer when the
  // system gives fewer: the output is the same). False when memory ran out.
  bool Start(unsigned workers);
  bool Started() const { return !slots_.empty(); }

  // The next block to fill, at least limit bytes, or null while every such
  // block is submitted and not taken back (take the oldest back first).
  DataBlock* Next(size_t limit);
  // Hands the block from Next over to be compressed.
  void Submit();
  // Whether a block is submitted and not yet taken back.
  bool HasSubmitted() const { return released_ < submitted_; }
  // The oldest submitted block, once compressed; with wait false, null when
  // it is not compressed yet. Call only when HasSubmitted.
  DataBlock* Oldest(bool wait);
  // The oldest block goes back into the ring.
  void Release();
  // Stops the workers and joins them; submitted blocks not compressed yet
  // never will be.
  void Stop();

 private:
  void Work();

  std::vector<std::unique_ptr<DataBlock>> slots_;
  std::vector<DataBlock*> freeLarge_;  // the caller's own
  std::vector<DataBlock*> freeSmall_;
  DataBlock* filling_ = nullptr;  // from Next, not yet submitted
  // Submitted blocks in order: block n is order_[n % slots]; guarded by
  // mutex_ when there are workers.
  std::unique_ptr<DataBlock*[]> order_;
  std::unique_ptr<BlockCompressor> inline_;  // without workers
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable work_;      // a block to compress, or stop
  std::condition_variable finished_;  // a block compressed
  bool stopping_ = false;
  uint64_t awake_ = 0;  // workers not waiting for work; guarded by mutex_
  // Sequence numbers of submitted blocks.
  uint64_t submitted_ = 0;   // guarded by mutex_ when there are workers
  uint64_t taken_ = 0;       // by a worker; guarded by mutex_
  uint64_t queuedWork_ = 0;  // of blocks submitted, not taken (kWakeWork); guarded by mutex_
  uint64_t released_ = 0;    // the caller's own
};

}  // namespace zef

#endif
