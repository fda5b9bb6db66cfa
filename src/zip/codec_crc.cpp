// CRC-32: ISA-L's folding code when the build has it, zlib's otherwise.
#include <zlib.h>

#include "zip/codec.h"
#if ZEF_WITH_ISAL
#include <isa-l/crc.h>

#include "zip/vector_state.h"
#endif

namespace zef::codec {

// Carries a running CRC-32 on over a buffer, and joins the CRCs of two adjacent pieces without
// rereading their data.
uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
  // Returns before data is touched, so it may be null here.
  if (size == 0) return crc;
#if ZEF_WITH_ISAL
  crc = crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
  ClearUpperVectorState();
  return crc;
#else
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  uLong value = crc;
  // zlib takes 32-bit lengths.
  while (size > 0) {
    // At most 1 GiB a call: 2.5 GiB goes as 1, 1 and 0.5, each continuing from the last value.
    const uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
    value = crc32(value, bytes, piece);
    bytes += piece;
    size -= piece;
  }
  return static_cast<uint32_t>(value);
#endif
}

uint32_t Crc32Combine(uint32_t first, uint32_t second, uint32_t secondSize) {
  return static_cast<uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(secondSize)));
}

}  // namespace zef::codec
