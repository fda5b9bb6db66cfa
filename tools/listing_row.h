// Reading back one row of the library's archive listing.
#ifndef ZEF_TOOLS_LISTING_ROW_H
#define ZEF_TOOLS_LISTING_ROW_H

#include <cstdint>
#include <string>

namespace zef::tool {

struct ListingRow {
  uint64_t size = 0;  // uncompressed
  std::string name;
};

// A row is: length, method, compressed size, ratio followed by '%', date,
// time and CRC, each after spaces, then two spaces and the entry name up to
// the end of the line. False when the text has another shape.
bool ParseListingRow(const std::string& text, ListingRow& row);

// Entry names compare as the library's lookup compares them: ASCII letters
// without regard to case, every other byte as it is.
bool SameEntryName(const std::string& a, const std::string& b);

// True when the row's text, less one ending newline, ends with the name as
// SameEntryName compares it: a cheap test that spares parsing the rows that
// cannot be the entry's.
bool RowEndsWithName(const std::string& text, const std::string& name);

}  // namespace zef::tool

#endif
