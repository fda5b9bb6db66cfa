// The extra blocks of a central record that the reader takes in: the UTF-8
// name of the Info-ZIP Unicode path block and the UTC modification time of
// the extended timestamp or NTFS block. Each layout is beside its parser;
// every length in them comes from the archive and is held against the bytes
// that are really there, and a block that does not hold together is
// ignored.
#ifndef ZEF_ZIP_EXTRA_FIELDS_H
#define ZEF_ZIP_EXTRA_FIELDS_H

#include <cstdint>
#include <string>

#include "zip/record_cursor.h"
#include "zip/zip_headers.h"

namespace zef {

struct UtcTime {
  int64_t seconds = 0;  // since 1970-01-01 00:00:00 UTC
  uint32_t nanoseconds = 0;
};

// Extended timestamp, id 0x5455 (Info-ZIP, Go):
//    0  1  flags: bit 0 modification time, bit 1 access, bit 2 creation
//    1  4  modification time, seconds since 1970 (when bit 0 is set)
//    ...   access and creation times, in local headers only
// The four bytes are the low 32 bits of the time: Info-ZIP writes a time
// before 1970 as a negative number and one after 2106 wrapped, Go reads
// them unsigned (1970 to 2106). Of the times with these low bits, the one
// nearest the entry's MS-DOS date and time is taken (the choices lie 136
// years apart; the local time is off by hours at most, and the MS-DOS
// range clamps at 1980 and 2107). Without an MS-DOS time that names a
// moment (dosDateTime 0, month 0), the bits are read unsigned.
constexpr uint32_t kExtendedTimestampId = 0x5455;
bool DecodeExtendedTimestamp(RecordReader data, uint32_t dosDateTime, UtcTime* time);

// The block as the writer makes it, header included: the modification time
// alone, the same in the local header and the central record. Only times
// from 1970 to January 2038 are written, the range that readers taking the
// seconds as signed and those taking them as unsigned agree on.
constexpr uint32_t kExtendedTimestampBlockSize = 9;
bool FitsExtendedTimestamp(int64_t utcSeconds);
void BuildExtendedTimestamp(RecordWriter& out, int64_t utcSeconds);

// NTFS, id 0x000A (7-Zip, Windows tools):
//    0  4  reserved
//    4  ...  attributes, each a 2-byte tag, a 2-byte size and its data;
//            tag 1 (24 bytes): modification, access and creation times,
//            each a 64-bit count of 100 ns since 1601-01-01 UTC
// A time of 0 means that none was recorded.
constexpr uint32_t kNtfsId = 0x000A;
bool DecodeNtfsTime(RecordReader data, UtcTime* time);

// The entry's UTC modification time: the NTFS block's, which is the finer,
// else the extended timestamp's (read beside dosDateTime, the record's
// MS-DOS date and time). False when neither holds one.
bool FindUtcModificationTime(RecordReader extra, uint32_t dosDateTime, UtcTime* time);

// Info-ZIP Unicode path, id 0x7075:
//    0  1  version, 1
//    1  4  CRC-32 of the name stored in the record
//    5  ...  the name in UTF-8
// False when the version is not 1, the CRC does not match storedName (a
// tool that did not know the block renamed the entry), or the name is
// empty or holds a zero byte. Whether it is valid UTF-8 is for the caller.
constexpr uint32_t kUnicodePathId = 0x7075;
bool DecodeUnicodePath(RecordReader data, const std::string& storedName, std::string* utf8);

}  // namespace zef

#endif
