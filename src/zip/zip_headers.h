// The records of a ZIP file as they lie on disk, each layout beside the
// functions that read it from and build it into memory through the record
// cursors. All numbers are little-endian; offsets are from the record start.
#ifndef ZEF_ZIP_ZIP_HEADERS_H
#define ZEF_ZIP_ZIP_HEADERS_H

#include <cstdint>

#include "zip/record_cursor.h"

namespace zef {

// General purpose flag bits.
constexpr uint32_t kFlagEncrypted = 1u << 0;       // ZipCrypto or strong encryption
constexpr uint32_t kFlagDataDescriptor = 1u << 3;  // CRC and sizes follow the data

// Compression methods.
constexpr uint32_t kMethodStored = 0;
constexpr uint32_t kMethodDeflated = 8;

// Version needed to extract and version made by (2.0 on a UNIX host).
constexpr uint32_t kVersionDeflate = 20;
constexpr uint32_t kVersionMadeByUnix = 0x0314;

// End-of-central-directory record:
//    0  4  signature 0x06054B50 (the bytes "PK\5\6")
//    4  2  number of this disk
//    6  2  disk where the central directory starts
//    8  2  entries on this disk
//   10  2  total entries
//   12  4  size of the central directory
//   16  4  offset of the central directory, from the archive start
//   20  2  archive comment length
//   22  n  archive comment
struct EndRecord {
  static constexpr uint32_t kSignature = 0x06054B50;
  static constexpr uint32_t kSize = 22;

  uint32_t thisDisk = 0;
  uint32_t centralDirDisk = 0;
  uint32_t entriesHere = 0;
  uint32_t entriesTotal = 0;
  uint32_t centralDirSize = 0;
  uint32_t centralDirOffset = 0;
  uint32_t commentSize = 0;
};

// False when the signature is wrong or the record is cut short.
bool ParseEndRecord(RecordReader in, EndRecord* record);
void BuildEndRecord(RecordWriter& out, const EndRecord& record);

// Central directory record:
//    0  4  signature 0x02014B50 (the bytes "PK\1\2")
//    4  2  version made by
//    6  2  version needed to extract
//    8  2  general purpose flags
//   10  2  compression method
//   12  4  DOS date/time (time in the low 16 bits)
//   16  4  CRC-32
//   20  4  compressed size
//   24  4  uncompressed size
//   28  2  name length
//   30  2  extra field length
//   32  2  comment length
//   34  2  disk number start
//   36  2  internal attributes
//   38  4  external attributes
//   42  4  offset of the local header, from the archive start
//   46  ...  name, extra field, comment
struct CentralRecord {
  static constexpr uint32_t kSignature = 0x02014B50;
  static constexpr uint32_t kSize = 46;

  uint32_t versionMadeBy = 0;
  uint32_t versionNeeded = 0;
  uint32_t flags = 0;
  uint32_t method = 0;
  uint32_t dosDateTime = 0;
  uint32_t crc32 = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint32_t nameSize = 0;
  uint32_t extraSize = 0;
  uint32_t commentSize = 0;
  uint32_t diskNumberStart = 0;
  uint32_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint32_t localHeaderOffset = 0;
};

// The fixed part. ZIPSTATUS_OK; ZIPSTATUS_BAD_ARCHIVE for a wrong
// signature; ZIPSTATUS_IO_ERROR when the bytes end early (which wins when
// not even the signature is there).
int32_t ParseCentralRecord(RecordReader in, CentralRecord* record);
void BuildCentralRecord(RecordWriter& out, const CentralRecord& record);

// Local file header:
//    0  4  signature 0x04034B50 (the bytes "PK\3\4")
//    4  2  version needed to extract
//    6  2  general purpose flags
//    8  2  compression method
//   10  4  DOS date/time
//   14  4  CRC-32
//   18  4  compressed size
//   22  4  uncompressed size
//   26  2  name length
//   28  2  extra field length
//   30  ...  name, extra field, then the entry data
struct LocalHeader {
  static constexpr uint32_t kSignature = 0x04034B50;
  static constexpr uint32_t kSize = 30;
  // CRC-32 and the two sizes, which the writer fills in when the entry is
  // closed.
  static constexpr uint32_t kCrcOffset = 14;
  static constexpr uint32_t kCrcAndSizesSize = 12;

  uint32_t versionNeeded = 0;
  uint32_t flags = 0;
  uint32_t method = 0;
  uint32_t dosDateTime = 0;
  uint32_t crc32 = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint32_t nameSize = 0;
  uint32_t extraSize = 0;
};

// The fixed part; false when the signature is wrong or the bytes end early.
bool ParseLocalHeader(RecordReader in, LocalHeader* header);
void BuildLocalHeader(RecordWriter& out, const LocalHeader& header);
// The run from kCrcOffset.
void BuildLocalCrcAndSizes(RecordWriter& out, const LocalHeader& header);

// Extra field: a sequence of blocks, each
//    0  2  block id
//    2  2  data size n
//    4  n  data
// Calls visit(id, data) for each block in order, data a RecordReader over
// the block's own bytes; a block that claims more bytes than are left ends
// the walk, as does visit returning false.
template <typename Visit>
void ForEachExtraBlock(RecordReader extra, Visit visit) {
  while (extra.Remaining() >= 4) {
    const uint32_t id = extra.U16();
    const uint32_t size = extra.U16();
    if (size > extra.Remaining()) return;
    if (!visit(id, extra.Sub(size))) return;
  }
}

}  // namespace zef

#endif
