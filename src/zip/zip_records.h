// Plain records exchanged with the ZIP reader and writer.
#ifndef ZEF_ZIP_ZIP_RECORDS_H
#define ZEF_ZIP_ZIP_RECORDS_H

#include <cstdint>

namespace zef {

struct ZipGlobalInfo {
  // Entries on this disk: the (ZIP64) end record's count, but never more
  // than the central directory's size has room for (46 bytes a record).
  uint64_t entryCount = 0;
  // The end record's count as it stands; above entryCount when it lies.
  uint64_t claimedEntryCount = 0;
  uint32_t commentSize = 0;
};

// A broken-down time; month counts from 0.
struct ZipDateTime {
  uint32_t second = 0;
  uint32_t minute = 0;
  uint32_t hour = 0;
  uint32_t day = 0;
  uint32_t month = 0;
  uint32_t year = 0;
};

// The central-directory numbers of one entry, widened to 32 bits; the sizes
// are 64 bits wide, as a ZIP64 extra field gives them.
struct ZipEntryInfo {
  uint32_t versionMadeBy = 0;
  uint32_t versionNeeded = 0;
  uint32_t flags = 0;
  uint32_t compressionMethod = 0;
  uint32_t dosDateTime = 0;
  uint32_t crc32 = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint32_t nameSize = 0;
  uint32_t extraFieldSize = 0;
  uint32_t commentSize = 0;
  uint32_t diskNumberStart = 0;
  uint32_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  ZipDateTime dateTime;
  // The modification time in UTC when an NTFS or extended timestamp extra
  // block carries one; unlike the DOS time it does not depend on the time
  // zone of the machine that wrote the archive.
  bool hasUtcModificationTime = false;
  int64_t utcModificationTime = 0;  // seconds since 1970
  uint32_t utcModificationNanoseconds = 0;
  // The name the reader delivers is the name in the process's code page
  // (nameSize is the stored one's length): its length, and false when it is
  // UTF-8 and holds a character the code page has no form for, which then
  // has '?' in its place so that the name serves for messages only.
  uint32_t nameInCodePageSize = 0;
  bool nameFitsCodePage = true;
};

// expectedSize of an entry whose size is not known when it is opened.
constexpr uint64_t kUnknownEntrySize = UINT64_MAX;

// What the writer is given for a new entry. dosDateTime 0 means: encode
// dateTime (whose year may be full or counted from 1900). expectedSize is
// the most data the entry will get, as known when it is opened: an entry
// that may not fit 32-bit sizes gets a ZIP64 block in its local header
// from the start, and one that was said to fit is refused the data that
// would not. With hasUtcModificationTime, the entry also records that
// time in an extended timestamp block (local header and central record),
// which does not depend on the writer's time zone; a time outside what the
// block holds is left out.
struct ZipNewEntryInfo {
  ZipDateTime dateTime;
  uint32_t dosDateTime = 0;
  uint32_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint64_t expectedSize = 0;
  bool hasUtcModificationTime = false;
  int64_t utcModificationTime = 0;  // seconds since 1970
};

// DOS date/time: date in the high 16 bits, time in the low 16 bits.
ZipDateTime ZipDateTimeFromDosDateTime(uint32_t dosDateTime);
uint32_t DosDateTimeFromZipDateTime(const ZipDateTime& dateTime);

}  // namespace zef

#endif
