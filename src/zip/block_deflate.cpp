#include "zip/block_deflate.h"

#include <zlib.h>

#include <new>

#include "zip/text_flag.h"

namespace zef {
namespace {

constexpr uint32_t kScratchSize = 16384;

// zlib's bound for this stream's settings, and room for a sync flush.
size_t StreamBound(size_t size) { return size + (size >> 12) + (size >> 14) + (size >> 25) + 64; }

}  // namespace

DataBlock::DataBlock() = default;

bool DataBlock::Allocate(size_t inputCapacity) {
  try {
    if (!input) input.reset(new uint8_t[inputCapacity]);
    capacity = inputCapacity;
    // Only a block that follows another of its entry has a dictionary, and
    // such a block is a full-size one.
    if (!dictionary && inputCapacity == kDataBlockSize)
      dictionary.reset(new uint8_t[kDictionarySize]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

BlockCompressor::BlockCompressor() = default;
BlockCompressor::~BlockCompressor() = default;

bool BlockCompressor::Reserve(DataBlock& block, size_t capacity) {
  if (block.outputCapacity >= capacity) return true;
  try {
    block.output.reset(new uint8_t[capacity]);
  } catch (const std::bad_alloc&) {
    block.output.reset();
    block.outputCapacity = 0;
    return false;
  }
  block.outputCapacity = capacity;
  return true;
}

void BlockCompressor::Compress(DataBlock& block) {
  block.failed = false;
  block.text = false;
  block.outputSize = 0;
  block.crc = codec::Crc32(0, block.input.get(), block.size);
  if (!block.deflate) return;
  // Every block goes to the whole-buffer codec when the build has one, the
  // blocks of a longer entry left open to be joined (each alone: that codec
  // takes no dictionary, which costs under 0.1% in size, and it is about
  // three times zlib's speed). Without it (the zlib-only and Windows
  // builds) zlib's stream joins them with its sync flush and dictionary, so
  // those builds give other bytes for an entry of several blocks; each
  // build's bytes still depend on nothing but the data and the level.
  bool done = false;
  if (block.size > 0 && block.level >= 1 && codec::WholeDeflateLimit() >= block.size)
    done = CompressWhole(block);
  if (!done) done = CompressStream(block);
  block.failed = !done;
}

bool BlockCompressor::CompressWhole(DataBlock& block) {
  if (!Reserve(block, whole_.Bound(block.size) + codec::WholeDeflater::kPartRoom)) return false;
  const size_t size = block.last ? whole_.Compress(block.level, block.input.get(), block.size,
                                                   block.output.get(), block.outputCapacity)
                                 : whole_.CompressPart(block.level, block.input.get(), block.size,
                                                       block.output.get(), block.outputCapacity);
  if (size == 0) return false;
  block.outputSize = size;
  if (!block.first) return true;
  try {
    if (!scratch_) scratch_.reset(new uint8_t[kScratchSize]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  block.text = ZlibWouldFlagText(block.input.get(), block.size, block.level, stream_,
                                 scratch_.get(), kScratchSize);
  return true;
}

bool BlockCompressor::CompressStream(DataBlock& block) {
  if (block.size == 0 && block.first && block.last) {
    // zlib's empty stream, two bytes, as any codec here writes it.
    if (!Reserve(block, 2)) return false;
    block.output[0] = 0x03;
    block.output[1] = 0x00;
    block.outputSize = 2;
    return true;
  }
  if (!Reserve(block, StreamBound(block.size))) return false;
  if (stream_.Begin(block.level) != Z_OK) return false;
  if (!block.first && block.dictionarySize > 0 &&
      stream_.SetDictionary(block.dictionary.get(), block.dictionarySize) != Z_OK)
    return false;
  const uint8_t* in = block.input.get();
  uint32_t inSize = static_cast<uint32_t>(block.size);
  uint8_t* out = block.output.get();
  uint32_t outSize = static_cast<uint32_t>(block.outputCapacity);
  // The bound leaves room for everything: one call ends the block.
  const int result = block.last ? stream_.Deflate(in, inSize, out, outSize, true)
                                : stream_.DeflateSync(in, inSize, out, outSize);
  if (block.last ? result != Z_STREAM_END : result != Z_OK || inSize != 0 || outSize == 0)
    return false;
  block.outputSize = block.outputCapacity - outSize;
  block.text = block.first && stream_.DataType() == Z_TEXT;
  return true;
}

}  // namespace zef
