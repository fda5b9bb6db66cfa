#include "zip/extra_fields.h"

#include <zlib.h>

#include <cstdint>

#include "zip/zip_headers.h"

namespace zef {
namespace {

constexpr uint32_t kTimestampHasModification = 1;

constexpr uint32_t kNtfsTimesTag = 1;
constexpr uint32_t kNtfsTimesSize = 24;
constexpr uint64_t kNtfsTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

constexpr uint32_t kUnicodePathVersion = 1;

}  // namespace

bool DecodeExtendedTimestamp(RecordReader data, UtcTime* time) {
  const uint32_t flags = data.U8();
  const uint32_t modified = data.U32();
  if (!data.Ok() || (flags & kTimestampHasModification) == 0) return false;
  time->seconds = modified;
  time->nanoseconds = 0;
  return true;
}

bool FitsExtendedTimestamp(int64_t utcSeconds) {
  return utcSeconds >= 0 && utcSeconds <= INT32_MAX;
}

void BuildExtendedTimestamp(RecordWriter& out, int64_t utcSeconds) {
  out.U16(kExtendedTimestampId);
  out.U16(kExtendedTimestampBlockSize - 4);
  const unsigned char flags = kTimestampHasModification;
  out.Bytes(&flags, 1);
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
  time->seconds = static_cast<int64_t>(ticks / kNtfsTicksPerSecond) - kSecondsFrom1601To1970;
  time->nanoseconds = static_cast<uint32_t>(ticks % kNtfsTicksPerSecond) * 100;
  return true;
}

bool FindUtcModificationTime(RecordReader extra, UtcTime* time) {
  RecordReader data;
  if (FindExtraBlock(extra, kNtfsId, &data) && DecodeNtfsTime(data, time)) return true;
  return FindExtraBlock(extra, kExtendedTimestampId, &data) && DecodeExtendedTimestamp(data, time);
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
