#include "zip/entry_spans.h"

#include <algorithm>

#include "zip/zip_headers.h"

namespace zef {
namespace {

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

}  // namespace

EntrySpan SpanOfEntry(uint64_t localHeaderOffset, uint32_t nameSize, uint64_t compressedSize) {
  EntrySpan span;
  span.start = localHeaderOffset;
  span.end = SaturatingAdd(
      SaturatingAdd(localHeaderOffset, uint64_t{LocalHeader::kSize} + nameSize), compressedSize);
  return span;
}

bool SpansLieApart(std::vector<EntrySpan>& spans, uint64_t directoryStart) {
  const auto byStart = [](const EntrySpan& a, const EntrySpan& b) { return a.start < b.start; };
  // Writers put the records in the order of their entries: mostly sorted
  // already, and then one look says so.
  if (!std::is_sorted(spans.begin(), spans.end(), byStart))
    std::sort(spans.begin(), spans.end(), byStart);
  // Sorted by start, each span must end before the next begins; the ends
  // then grow too, so neighbours are all there is to compare.
  for (size_t i = 0; i < spans.size(); ++i) {
    const uint64_t limit = i + 1 < spans.size() ? spans[i + 1].start : directoryStart;
    if (spans[i].end > limit) return false;
  }
  return true;
}

uint64_t NextEntryStart(const std::vector<uint64_t>& starts, uint64_t start,
                        uint64_t directoryStart) {
  const auto next = std::upper_bound(starts.begin(), starts.end(), start);
  return next != starts.end() ? *next : directoryStart;
}

}  // namespace zef
