#include "zip/text_flag.h"

#include <zlib.h>

#include <algorithm>

namespace zef {
namespace {

// zlib's first block ends when 16383 symbols are buffered (memory level 8);
// each symbol stands for at least one byte.
constexpr size_t kFirstBlockMinimum = 16383;

bool IsBlockListed(uint8_t c) { return c <= 6 || (c >= 14 && c <= 25) || (c >= 28 && c <= 31); }

bool IsAllowListed(uint8_t c) { return c == 9 || c == 10 || c == 13 || c >= 32; }

bool HasBlockListed(const uint8_t* data, size_t size) {
  return std::any_of(data, data + size, IsBlockListed);
}

bool HasAllowListed(const uint8_t* data, size_t size) {
  return std::any_of(data, data + size, IsAllowListed);
}

}  // namespace

// Only the byte values matter, not their count: a byte inside a match was
// first seen as a literal, so the literals of a block are exactly the byte
// values of the data it covers.
bool TextByZlibRule(const uint8_t* data, size_t size) {
  return !HasBlockListed(data, size) && HasAllowListed(data, size);
}

bool ZlibWouldFlagText(const uint8_t* data, size_t size, int level, codec::DeflateStream& probe,
                       uint8_t* scratch, uint32_t scratchSize) {
  const size_t head = std::min(size, kFirstBlockMinimum);
  if (HasBlockListed(data, head)) return false;
  if (size == head) return HasAllowListed(data, size);
  const bool laterBlockListed = HasBlockListed(data + head, size - head);
  if (!laterBlockListed && HasAllowListed(data, head)) return true;

  // The first block ends somewhere after the head: only zlib knows where.
  if (probe.Begin(level) == Z_OK) {
    const uint8_t* in = data;
    size_t left = size;
    for (;;) {
      uint32_t inSize = static_cast<uint32_t>(std::min<size_t>(left, 0x40000000u));
      const uint32_t offered = inSize;
      uint8_t* out = scratch;
      uint32_t outSize = scratchSize;
      const int result = probe.Deflate(in, inSize, out, outSize, inSize == left);
      left -= offered - inSize;
      if (probe.DataType() != Z_UNKNOWN) return probe.DataType() == Z_TEXT;
      if (result != Z_OK) break;
    }
  }
  // zlib could not be run: the rule over the whole data, its likeliest answer.
  return TextByZlibRule(data, size);
}

}  // namespace zef
