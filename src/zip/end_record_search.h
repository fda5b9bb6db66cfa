// Finds the end-of-central-directory record near the end of a file.
#ifndef ZEF_ZIP_END_RECORD_SEARCH_H
#define ZEF_ZIP_END_RECORD_SEARCH_H

#include <cstdint>
#include <optional>

#include "zip/zip_file_io.h"

namespace zef {

// The window holds a record with the longest comment the format allows.
constexpr uint32_t kEndRecordWindow = 65535 + 22;

// The record's position: the signature nearest the end of the file, within
// the last kEndRecordWindow bytes, whose comment length fits the bytes that
// follow it. No value when there is none (or the file cannot be read).
std::optional<uint64_t> FindEndRecord(ZipFileIO& io);

}  // namespace zef

#endif
