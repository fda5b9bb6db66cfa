#include "zip/end_record_search.h"

#include <algorithm>

#include "zip/zip_headers.h"

namespace zef {
namespace {

constexpr uint32_t kMaxWindow = 65535;
constexpr uint32_t kStep = 1024;
constexpr uint32_t kChunk = kStep + 4;  // chunks overlap so no signature is split

}  // namespace

uint64_t FindEndRecord(ZipFileIO& io) {
  if (!io.Seek(0, ZipFileIO::SeekEnd)) return 0;
  const uint64_t fileSize = io.Tell();
  const uint32_t window = static_cast<uint32_t>(std::min(fileSize, uint64_t{kMaxWindow}));
  if (window <= 4) return 0;

  unsigned char chunk[kChunk];
  uint32_t back = 4;
  while (back < window) {
    back = std::min(back + kStep, window);
    const uint64_t readPos = fileSize - back;
    const uint32_t readSize = std::min(kChunk, back);
    if (!io.Seek(readPos, ZipFileIO::SeekSet)) return 0;
    if (io.Read(chunk, readSize) != readSize) return 0;
    for (uint32_t i = readSize - 4 + 1; i-- > 0;) {
      if (RecordReader(chunk + i, 4).U32() == EndRecord::kSignature) {
        const uint64_t found = readPos + i;
        if (found != 0) return found;
        break;
      }
    }
  }
  return 0;
}

}  // namespace zef
