// Extraction of many entries of one archive, on several threads when the
// host asks for them (zef_extract_entries).
#ifndef ZEF_EXTRACT_EXTRACT_ENTRIES_H
#define ZEF_EXTRACT_EXTRACT_ENTRIES_H

#include <cstdint>

#include "zefarchiver/entries.h"

namespace zef {

// The arguments are checked by the caller, except the indexes.
int ExtractEntries(const char* path, const zef_open_options* openOptions, const uint64_t* indexes,
                   uint64_t count, const zef_extract_options& options, unsigned threads,
                   zef_extracted_function extracted, void* context, int* systemError);
// The same on an archive the caller has open (zef_extract_open_entries).
int ExtractOpenEntries(const zef_archive& archive, const uint64_t* indexes, uint64_t count,
                       const zef_extract_options& options, unsigned threads,
                       zef_extracted_function extracted, void* context);

}  // namespace zef

#endif
