// Where the blocks of a raw deflate stream lie, found by walking the block
// headers and the Huffman codes without producing any output. A codec that
// always ends its data with a final block can then have its output joined
// to more deflate data: the final block's flag is cleared and an empty
// stored block takes the end to a byte boundary, as zlib's sync flush does.
#ifndef ZEF_ZIP_DEFLATE_BLOCK_WALK_H
#define ZEF_ZIP_DEFLATE_BLOCK_WALK_H

#include <cstddef>
#include <cstdint>

namespace zef {

// The bytes an open end adds: a 3-bit header, the padding and LEN/NLEN.
constexpr size_t kOpenEndRoom = 5;

struct DeflateBlocksEnd {
  bool complete = false;        // valid deflate data up to a final block
  uint64_t finalHeaderBit = 0;  // where the final block's header starts
  uint64_t endBit = 0;          // just past the final block
};

// Walks data up to the end of its final block. Never reads past size; data
// that is not valid deflate (a bad code, a length or distance symbol that
// does not exist, a stored length that disagrees with its complement, the
// end reached first) is not complete.
DeflateBlocksEnd WalkDeflateBlocks(const uint8_t* data, size_t size);

// Turns the complete deflate data in data[0, size) into data that another
// deflate stream may follow: the final block is no longer final and an
// empty stored block ends the data on a byte boundary. Needs room for
// kOpenEndRoom more bytes; returns the new size, or 0 when the data is not
// complete deflate or there is no room (data is then unchanged).
size_t LeaveDeflateOpen(uint8_t* data, size_t size, size_t room);

}  // namespace zef

#endif
