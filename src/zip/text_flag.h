// The text flag of an entry (internal attributes 1), which zlib used to give
// through its data type, for data that another codec compressed: a reader
// that relies on it (for line ends) sees no change.
#ifndef ZEF_ZIP_TEXT_FLAG_H
#define ZEF_ZIP_TEXT_FLAG_H

#include <cstddef>
#include <cstdint>

#include "zip/codec.h"

namespace zef {

// zlib's rule over a run of bytes: binary when one of the bytes 0-6, 14-25
// or 28-31 occurs; otherwise text when one of 9, 10, 13 or 32-255 does.
bool TextByZlibRule(const uint8_t* data, size_t size);

// What zlib's data type would have been after compressing data at level.
// zlib applies its rule to the first block it makes, which holds at least
// the first 16383 bytes but may hold more: when the answer depends on where
// that block ends, zlib itself is run on the data (probe, with scratch as
// its output) until it has made that block.
bool ZlibWouldFlagText(const uint8_t* data, size_t size, int level, codec::DeflateStream& probe,
                       uint8_t* scratch, uint32_t scratchSize);

}  // namespace zef

#endif
