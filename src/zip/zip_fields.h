// Little-endian record fields: read one byte at a time through a ZipFileIO
// (its buffer keeps that cheap), or taken from and stored into a byte array.
#ifndef ZEF_ZIP_ZIP_FIELDS_H
#define ZEF_ZIP_ZIP_FIELDS_H

#include <cstdint>

#include "zip/zip_file_io.h"
#include "zip/zip_status.h"

namespace zef {

// On a failed read the value is 0 and the result ZIPSTATUS_IO_ERROR.
int32_t ReadField16(ZipFileIO& io, uint32_t* value);
int32_t ReadField32(ZipFileIO& io, uint32_t* value);

inline void PutField16(unsigned char* out, uint32_t value) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
}

inline void PutField32(unsigned char* out, uint32_t value) {
  PutField16(out, value);
  PutField16(out + 2, value >> 16);
}

inline uint32_t GetField16(const unsigned char* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8;
}

inline uint32_t GetField32(const unsigned char* in) {
  return GetField16(in) | GetField16(in + 2) << 16;
}

// Signatures as little-endian numbers.
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralRecordSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;

constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralRecordSize = 46;
constexpr uint32_t kEndRecordSize = 22;

}  // namespace zef

#endif
