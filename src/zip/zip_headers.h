// The records of a ZIP file as they lie on disk, each layout beside the
// functions that read it from and build it into memory through the record
// cursors. All numbers are little-endian; offsets are from the record start.
#ifndef ZEF_ZIP_ZIP_HEADERS_H
#define ZEF_ZIP_ZIP_HEADERS_H

#include <cstdint>

#include "zip/record_cursor.h"
#include "zip/zip_status.h"

namespace zef {

// General purpose flag bits.
constexpr uint32_t kFlagEncrypted = 1u << 0;       // ZipCrypto or strong encryption
constexpr uint32_t kFlagDataDescriptor = 1u << 3;  // CRC and sizes follow the data
constexpr uint32_t kFlagUtf8Name = 1u << 11;       // name and comment are UTF-8

// The type bits of a Unix mode (st_mode), as the high half of an entry's
// external attributes holds them.
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixFileType = 0100000;
constexpr uint32_t kUnixFolderType = 0040000;
constexpr uint32_t kUnixLinkType = 0120000;

// The signature a data descriptor begins with (as every writer puts it).
constexpr uint32_t kDataDescriptorSignature = 0x08074B50;

// Compression methods.
constexpr uint32_t kMethodStored = 0;
constexpr uint32_t kMethodDeflated = 8;

// Version needed to extract and version made by (2.0 on a UNIX host).
constexpr uint32_t kVersionDeflate = 20;
constexpr uint32_t kVersionZip64 = 45;
constexpr uint32_t kVersionMadeByUnix = 0x0314;

// A 32-bit field holding this says that the value is in a ZIP64 record;
// the same for 16-bit fields and kSaturated16.
constexpr uint32_t kSaturated32 = 0xFFFFFFFF;
constexpr uint32_t kSaturated16 = 0xFFFF;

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
  // The sizes and the offset are the 64-bit values. Parsing gives the 32-bit
  // fields (kSaturated32 where the value lies in the ZIP64 block, see
  // ApplyZip64Extra); building writes a value that does not fit as
  // kSaturated32, and the ZIP64 block must then carry it.
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint32_t nameSize = 0;
  uint32_t extraSize = 0;
  uint32_t commentSize = 0;
  uint32_t diskNumberStart = 0;
  uint32_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint64_t localHeaderOffset = 0;
};

// The fixed part. ZipStatus::kOk; ZipStatus::kBadArchive for a wrong
// signature; ZipStatus::kIoError when the bytes end early (which wins when
// not even the signature is there).
ZipStatus ParseCentralRecord(RecordReader in, CentralRecord* record);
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
  uint64_t compressedSize = 0;  // as the central record's
  uint64_t uncompressedSize = 0;
  uint32_t nameSize = 0;
  uint32_t extraSize = 0;
};

// The fixed part; false when the signature is wrong or the bytes end early.
bool ParseLocalHeader(RecordReader in, LocalHeader* header);
void BuildLocalHeader(RecordWriter& out, const LocalHeader& header);
// The run from kCrcOffset.
void BuildLocalCrcAndSizes(RecordWriter& out, const LocalHeader& header);

// ZIP64 end-of-central-directory record, before its locator:
//    0  4  signature 0x06064B50 (the bytes "PK\6\6")
//    4  8  size of the rest of this record (from offset 12)
//   12  2  version made by
//   14  2  version needed to extract
//   16  4  number of this disk
//   20  4  disk where the central directory starts
//   24  8  entries on this disk
//   32  8  total entries
//   40  8  size of the central directory
//   48  8  offset of the central directory, from the archive start
//   56  ...  extensible data
struct Zip64EndRecord {
  static constexpr uint32_t kSignature = 0x06064B50;
  static constexpr uint32_t kSize = 56;
  static constexpr uint32_t kLeadSize = 12;  // signature and the size field

  uint64_t recordSize = kSize - kLeadSize;
  uint32_t versionMadeBy = 0;
  uint32_t versionNeeded = 0;
  uint32_t thisDisk = 0;
  uint32_t centralDirDisk = 0;
  uint64_t entriesHere = 0;
  uint64_t entriesTotal = 0;
  uint64_t centralDirSize = 0;
  uint64_t centralDirOffset = 0;
};

bool ParseZip64EndRecord(RecordReader in, Zip64EndRecord* record);
void BuildZip64EndRecord(RecordWriter& out, const Zip64EndRecord& record);

// ZIP64 end-of-central-directory locator, just before the end record:
//    0  4  signature 0x07064B50 (the bytes "PK\6\7")
//    4  4  disk of the ZIP64 end record
//    8  8  offset of the ZIP64 end record
//   16  4  number of disks
struct Zip64Locator {
  static constexpr uint32_t kSignature = 0x07064B50;
  static constexpr uint32_t kSize = 20;

  uint32_t endRecordDisk = 0;
  uint64_t endRecordOffset = 0;
  uint32_t diskCount = 1;
};

bool ParseZip64Locator(RecordReader in, Zip64Locator* locator);
void BuildZip64Locator(RecordWriter& out, const Zip64Locator& locator);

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

// The data of the first extra block with this id (extra as
// ForEachExtraBlock walks it). False when there is none.
bool FindExtraBlock(RecordReader extra, uint32_t id, RecordReader* data);

// Extra block ids.
constexpr uint32_t kExtraZip64 = 0x0001;

// ZIP64 extended information (block kExtraZip64): 8-byte values, each present
// only where the record's own field holds kSaturated32, in this order:
// uncompressed size, compressed size, local header offset; then the 4-byte
// disk number start where that field holds kSaturated16. A local header
// has no offset or disk fields.
//
// Takes the values a record lacks from its extra field: where a field holds
// kSaturated32 and the block gives the value, the value replaces it. False
// when the block is missing or too short for a compressed size or offset
// that needs it. An uncompressed size of 0xFFFFFFFF without a block stays
// as it is: archives without ZIP64 can hold that size.
bool ApplyZip64Extra(RecordReader extra, CentralRecord* record);
bool ApplyZip64Extra(RecordReader extra, LocalHeader* header);

// Which of a record's values do not fit their 32-bit fields.
struct Zip64Fields {
  bool uncompressedSize = false;
  bool compressedSize = false;
  bool localHeaderOffset = false;
  bool Any() const { return uncompressedSize || compressedSize || localHeaderOffset; }
  // Size of the whole block, header included.
  uint32_t BlockSize() const {
    return 4 + 8 * (uint32_t{uncompressedSize} + compressedSize + localHeaderOffset);
  }
};

// The block for the fields marked, with the values from the record.
void BuildZip64Extra(RecordWriter& out, const Zip64Fields& fields, uint64_t uncompressedSize,
                     uint64_t compressedSize, uint64_t localHeaderOffset);

}  // namespace zef

#endif
