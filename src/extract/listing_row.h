// One row of the archive listing.
#ifndef ZEF_EXTRACT_LISTING_ROW_H
#define ZEF_EXTRACT_LISTING_ROW_H

#include <cstdint>
#include <ostream>
#include <string>

#include "zip/zip_records.h"

namespace zef {

// "Stored", "Defl:N", "Defl:X", "Defl:F" or "Unkn. ": six characters each.
const char* ListingMethodName(uint32_t compressionMethod, uint32_t flags);

// The compressed size as a percentage of the uncompressed size (0 for an
// empty entry), without 32-bit wrap-around.
uint64_t ListingRatio(uint64_t compressedSize, uint64_t uncompressedSize);

// Writes the row, ended with std::endl, and leaves the stream's format flags
// as they were.
void WriteListingRow(std::ostream& out, const ZipEntryInfo& info, const std::string& name);

}  // namespace zef

#endif
