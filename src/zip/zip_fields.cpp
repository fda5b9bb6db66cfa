/*
 * Assembles little-endian numbers from single-byte reads, stopping at the first that fails; the
 * bytes before it stay consumed.
 */
#include "zip/zip_fields.h"

namespace zef {
namespace {

int32_t ReadLittleEndian(ZipFileIO& io, int bytes, uint32_t* value) {
  uint32_t result = 0;
  for (int i = 0; i < bytes; ++i) {
    unsigned char byte = 0;
    if (io.Read(&byte, 1) != 1) {
      *value = 0;
      return ZIPSTATUS_IO_ERROR;
    }
    // The first byte is the lowest: 0x50 then 0x4B gives 0x4B50.
    result |= static_cast<uint32_t>(byte) << (8 * i);
  }
  *value = result;
  return ZIPSTATUS_OK;
}

}  // namespace

int32_t ReadField16(ZipFileIO& io, uint32_t* value) { return ReadLittleEndian(io, 2, value); }

int32_t ReadField32(ZipFileIO& io, uint32_t* value) { return ReadLittleEndian(io, 4, value); }

}  // namespace zef
