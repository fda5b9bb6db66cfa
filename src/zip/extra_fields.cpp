/*
 * Reads the UTC modification time and the UTF-8 name out of a record's extra blocks, and builds
 * the extended timestamp block for writing. FindUtcModificationTime tries the NTFS block first and
 * goes on to the extended timestamp when that block is absent or DecodeNtfsTime refuses it. The
 * decoders take their reader by value, so the caller's position stays put, and they set the output
 * only on success.
 */
#include "zip/extra_fields.h"

#include <zlib.h>

#include <cstdint>
#include <optional>

#include "zip/zip_headers.h"

namespace zef {
namespace {

constexpr uint32_t kTimestampHasModification = 1;

constexpr uint32_t kNtfsTimesTag = 1;
constexpr uint32_t kNtfsTimesSize = 24;
constexpr uint64_t kNtfsTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

constexpr uint32_t kUnicodePathVersion = 1;

constexpr int64_t kLowBitsPeriod = int64_t{1} << 32;

// The MS-DOS date and time as if it were UTC (near enough to tell readings
// 136 years apart), or nothing when its month or day names no date.
std::optional<int64_t> DosTimeAsUtc(uint32_t dosDateTime) {
  // The date is in the high 16 bits: 0x58210000 gives year 1980 + 44, month 1, day 1, which is
  // 2024-01-01.
  const int64_t year = 1980 + (dosDateTime >> 25);
  const int64_t month = (dosDateTime >> 21) & 0xF;
  const int64_t day = (dosDateTime >> 16) & 0x1F;
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  // Days since 1970-01-01 of a proleptic Gregorian date (March-based years).
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = y / 400;
  const int64_t yearOfEra = y - era * 400;
  // With March as month 0 the leap day falls at the end of the year; 153 days in every five months
  // give the month starts. January 1 is (153 * 10 + 2) / 5 = day 306.
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 146097 days make 400 years, and 719468 is the count at 1970-01-01, so that date comes out as
  // 0.
  const int64_t days = era * 146097 + dayOfEra - 719468;
  const int64_t seconds = ((dosDateTime >> 11) & 0x1F) * 3600 + ((dosDateTime >> 5) & 0x3F) * 60 +
                          (dosDateTime & 0x1F) * 2;
  return days * 86400 + seconds;
}

}  // namespace

bool DecodeExtendedTimestamp(RecordReader data, uint32_t dosDateTime, UtcTime* time) {
  const uint32_t flags = data.U8();
  const uint32_t modified = data.U32();
  if (!data.Ok() || (flags & kTimestampHasModification) == 0) return false;
  int64_t seconds = modified;
  if (const std::optional<int64_t> near = DosTimeAsUtc(dosDateTime)) {
    const auto distance = [&](int64_t t) { return t > *near ? t - *near : *near - t; };
    // Both candidates are computed before the loop changes seconds. Bits 0xFFFFFFFF beside a DOS
    // date of 1980-01-01 give -1, about 10 years away, rather than 4294967295, about 126 years
    // away.
    for (const int64_t other : {seconds - kLowBitsPeriod, seconds + kLowBitsPeriod}) {
      if (distance(other) < distance(seconds)) seconds = other;
    }
  }
  time->seconds = seconds;
  time->nanoseconds = 0;
  return true;
}

bool FitsExtendedTimestamp(int64_t utcSeconds) {
  return utcSeconds >= 0 && utcSeconds <= INT32_MAX;
}

void BuildExtendedTimestamp(RecordWriter& out, int64_t utcSeconds) {
  out.U16(kExtendedTimestampId);
  // The size field leaves out the four bytes of id and size: 9 - 4 = 5, one for the flags and four
  // for the seconds.
  out.U16(kExtendedTimestampBlockSize - 4);
  const unsigned char flags = kTimestampHasModification;
  out.Bytes(&flags, 1);
  // The range is not checked here: U32 keeps the low four bytes, so FitsExtendedTimestamp has to
  // be asked beforehand.
  out.U32(static_cast<uint64_t>(utcSeconds));
}

bool DecodeNtfsTime(RecordReader data, UtcTime* time) {
  data.Skip(4);
  RecordReader times;
  // The attributes are laid out as extra blocks are.
  if (!data.Ok() || !FindExtraBlock(data, kNtfsTimesTag, &times) ||
      times.Remaining() < kNtfsTimesSize)
    return false;
  const uint64_t ticks = times.U64();
  // Windows takes no file time with the top bit set (its largest is in the
  // year 30828): such a field is read as none, and the DOS time holds.
  constexpr uint64_t kLargestFileTime = 0x7FFFFFFFFFFFFFFF;
  if (ticks == 0 || ticks > kLargestFileTime) return false;
  // The cast comes before the subtraction so that times before 1970 turn negative. The remainder
  // still counts forward: one tick before 1970 is -1 second and 999999900 nanoseconds.
  time->seconds = static_cast<int64_t>(ticks / kNtfsTicksPerSecond) - kSecondsFrom1601To1970;
  time->nanoseconds = static_cast<uint32_t>(ticks % kNtfsTicksPerSecond) * 100;
  return true;
}

bool FindUtcModificationTime(RecordReader extra, uint32_t dosDateTime, UtcTime* time) {
  RecordReader data;
  if (FindExtraBlock(extra, kNtfsId, &data) && DecodeNtfsTime(data, time)) return true;
  return FindExtraBlock(extra, kExtendedTimestampId, &data) &&
         DecodeExtendedTimestamp(data, dosDateTime, time);
}

bool DecodeUnicodePath(RecordReader data, const std::string& storedName, std::string* utf8) {
  const uint32_t version = data.U8();
  const uint32_t nameCrc = data.U32();
  if (!data.Ok() || version != kUnicodePathVersion || data.Remaining() == 0) return false;
  const uLong storedCrc =
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(storedName.data()),
            static_cast<uInt>(storedName.size()));
  if (nameCrc != static_cast<uint32_t>(storedCrc)) return false;
  const std::string name(reinterpret_cast<const char*>(data.Here()), data.Remaining());
  if (name.find('\0') != std::string::npos) return false;
  *utf8 = name;
  return true;
}

}  // namespace zef
