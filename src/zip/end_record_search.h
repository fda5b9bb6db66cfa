// Finds the end-of-central-directory record in the last 65535 bytes.
#ifndef ZEF_ZIP_END_RECORD_SEARCH_H
#define ZEF_ZIP_END_RECORD_SEARCH_H

#include <cstdint>

#include "zip/zip_file_io.h"

namespace zef {

// The record's position, the one nearest the end of the file when several
// signatures lie in the window; 0 when none was found (a record at the very
// first byte counts as not found).
uint64_t FindEndRecord(ZipFileIO& io);

}  // namespace zef

#endif
