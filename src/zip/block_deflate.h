// An entry's data cut into blocks that are compressed independently (on
// any thread) and joined into one deflate stream. Every block but the last
// ends on a byte boundary with an empty stored block, so the joined stream
// is valid. With libdeflate each block is compressed alone; with zlib
// alone every block but the first starts with the 32 KiB before it as its
// dictionary. Either way the size stays within a fraction of a percent of
// one stream made in a single pass. The bytes depend only on the data, the
// level, the block size and the build's codecs: never on which thread
// compressed a block or when.
#ifndef ZEF_ZIP_BLOCK_DEFLATE_H
#define ZEF_ZIP_BLOCK_DEFLATE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "zip/codec.h"

namespace zef {

constexpr size_t kDataBlockSize = size_t{1} << 20;
// An entry expected to hold at most this much goes into a small block, of
// which a pipeline has many more than of full-size ones.
constexpr size_t kSmallBlockSize = size_t{64} << 10;
constexpr uint32_t kDictionarySize = 32768;

// One block of an entry's data and, once compressed, what goes into the
// archive for it.
struct DataBlock {
  DataBlock();
  // Allocates the input (capacity bytes) and dictionary buffers; false when
  // memory ran out.
  bool Allocate(size_t capacity);

  // Filled by the producer.
  std::unique_ptr<uint8_t[]> input;
  size_t capacity = 0;  // of input
  size_t limit = 0;     // the block's size once full: kDataBlockSize or kSmallBlockSize
  size_t size = 0;
  std::unique_ptr<uint8_t[]> dictionary;  // kDictionarySize bytes, in full-size blocks
  uint32_t dictionarySize = 0;
  bool deflate = false;  // else stored: the input goes out as it is
  int level = 6;
  bool first = true;  // of its entry
  bool last = true;

  // Set by Compress.
  std::unique_ptr<uint8_t[]> output;
  size_t outputCapacity = 0;
  size_t outputSize = 0;
  uint32_t crc = 0;
  bool text = false;    // zlib's text flag: only a first block has it
  bool failed = false;  // memory ran out
  bool done = false;    // compressed; guarded by the pipeline\'s lock

  // What goes into the archive for the block.
  const uint8_t* Data() const { return deflate ? output.get() : input.get(); }
  size_t DataSize() const { return deflate ? outputSize : size; }
};

// The codecs one compressing thread keeps from block to block.
class BlockCompressor {
 public:
  BlockCompressor();
  BlockCompressor(const BlockCompressor&) = delete;
  BlockCompressor& operator=(const BlockCompressor&) = delete;
  ~BlockCompressor();

  // Sets the block's CRC and, for deflate, its output and text flag; on a
  // failure (memory) block.failed is set.
  void Compress(DataBlock& block);

 private:
  bool Reserve(DataBlock& block, size_t capacity);
  bool CompressWhole(DataBlock& block);
  bool CompressStream(DataBlock& block);

  codec::DeflateStream stream_;
  codec::WholeDeflater whole_;
  std::unique_ptr<uint8_t[]> scratch_;  // the text-flag probe's output
};

}  // namespace zef

#endif
