// Where the entries of an archive lie, as its central directory tells: each
// entry's local header, name and compressed data take bytes of their own.
// Entries that share bytes with each other, or with the directory, give the
// same data more than once (one deflated block under thousands of names),
// which is how a file of kilobytes fills a disk; such an archive is refused.
#ifndef ZEF_ZIP_ENTRY_SPANS_H
#define ZEF_ZIP_ENTRY_SPANS_H

#include <cstdint>
#include <vector>

namespace zef {

// The bytes [start, end) of one entry, relative to the archive start. The
// directory does not tell the local extra field's length, so end is the
// least the entry takes; the exact end is known once its header is read.
struct EntrySpan {
  uint64_t start = 0;
  uint64_t end = 0;
};

// The span of an entry from its central record (end saturates).
EntrySpan SpanOfEntry(uint64_t localHeaderOffset, uint32_t nameSize, uint64_t compressedSize);

// Sorts spans by start. True when no two share a byte and each ends at or
// before directoryStart; one pass over the sorted spans.
bool SpansLieApart(std::vector<EntrySpan>& spans, uint64_t directoryStart);

// Where the next entry after the one at start begins, from starts sorted
// in ascending order: directoryStart when none follows.
uint64_t NextEntryStart(const std::vector<uint64_t>& starts, uint64_t start,
                        uint64_t directoryStart);

}  // namespace zef

#endif
