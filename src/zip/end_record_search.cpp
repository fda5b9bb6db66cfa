#include "zip/end_record_search.h"

#include <algorithm>

#include "zip/zip_headers.h"

namespace zef {
namespace {

// Candidate positions are searched in blocks of kStep, each read with the
// rest of its last candidate's record, so no record is split between reads.
constexpr uint32_t kStep = 1024;

}  // namespace

std::optional<uint64_t> FindEndRecord(ZipFileIO& io) {
  if (!io.Seek(0, ZipFileIO::SeekEnd)) return std::nullopt;
  const uint64_t fileSize = io.Tell();
  if (fileSize < EndRecord::kSize) return std::nullopt;
  const uint64_t window = std::min(fileSize, uint64_t{kEndRecordWindow});
  const uint64_t lowest = fileSize - window;

  unsigned char block[kStep + EndRecord::kSize];
  uint64_t high = fileSize - EndRecord::kSize;  // the last place a whole record fits
  for (;;) {
    const uint64_t low = high - std::min<uint64_t>(high - lowest, kStep - 1);
    const uint32_t size = static_cast<uint32_t>(high - low) + EndRecord::kSize;
    if (!io.Seek(low, ZipFileIO::SeekSet) || io.Read(block, size) != size) return std::nullopt;
    for (uint64_t at = high + 1; at-- > low;) {
      RecordReader record(block + (at - low), EndRecord::kSize);
      if (record.U32() != EndRecord::kSignature) continue;
      record.Skip(16);
      const uint64_t commentSize = record.U16();
      if (at + EndRecord::kSize + commentSize <= fileSize) return at;
    }
    if (low == lowest) return std::nullopt;
    high = low - 1;
  }
}

}  // namespace zef
