#include "extract/listing_row.h"

#include <iomanip>

namespace zef {

const char* ListingMethodName(uint32_t compressionMethod, uint32_t flags) {
  if (compressionMethod == 0) return "Stored";
  if (compressionMethod != 8) return "Unkn. ";
  switch ((flags >> 1) & 3) {
    case 0:
      return "Defl:N";
    case 1:
      return "Defl:X";
    default:
      return "Defl:F";
  }
}

uint64_t ListingRatio(uint32_t compressedSize, uint32_t uncompressedSize) {
  if (uncompressedSize == 0) return 0;
  return uint64_t{compressedSize} * 100 / uncompressedSize;
}

void WriteListingRow(std::ostream& out, const ZipEntryInfo& info, const std::string& name) {
  const std::ios_base::fmtflags savedFlags = out.flags(std::ios_base::dec | std::ios_base::right);
  const char savedFill = out.fill(' ');
  const ZipDateTime& when = info.dateTime;
  out << std::setw(71) << info.uncompressedSize << "  " << std::setw(6)
      << ListingMethodName(info.compressionMethod, info.flags) << " " << std::setw(71)
      << info.compressedSize << " " << std::setw(31)
      << ListingRatio(info.compressedSize, info.uncompressedSize) << "%%"
      << "  " << (when.month + 1) << "-" << when.day << "-" << (when.year % 100) << "  "
      << when.hour << ":" << when.minute << "  " << std::hex << info.crc32 << std::dec << "  "
      << name << std::endl;
  out.fill(savedFill);
  out.flags(savedFlags);
}

}  // namespace zef
