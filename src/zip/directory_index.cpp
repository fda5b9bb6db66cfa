#include "zip/directory_index.h"

#include <cstring>
#include <functional>

#include "platform/ascii_case.h"
#include "platform/code_page_path.h"

namespace zef {
namespace {

// FNV-1a, over the bytes as they are or with ASCII letters folded.
uint64_t HashName(std::string_view name, bool folded) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(folded ? ToUpperAscii(c) : c);
    hash *= 1099511628211ull;
  }
  // Mixed, so that the low bits that pick a slot depend on every byte.
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  return hash;
}

// A slot: the entry's index + 1 in the low half (0: free), the high half
// of its name's hash in the high half, compared before the name is.
uint64_t Slot(size_t index, uint64_t hash) {
  return (hash & 0xFFFFFFFF00000000ull) | static_cast<uint64_t>(index + 1);
}

bool NamesEqual(std::string_view a, std::string_view b, bool folded) {
  if (a.size() != b.size()) return false;
  // Empty names may come from an index without an arena (null views).
  if (a.empty()) return true;
  // By characters: the second byte of a double-byte character is no letter
  // (the hash folds it, which only makes more names share a slot).
  return folded ? EqualsIgnoringAsciiCaseByCharacters(a.data(), b.data(), a.size())
                : std::memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

void DirectoryIndex::Clear() {
  entries_.clear();
  entries_.shrink_to_fit();
  arena_.clear();
  arena_.shrink_to_fit();
  tables_ = std::make_unique<Tables>();
}

void DirectoryIndex::Reserve(size_t entries, size_t arenaBytes) {
  entries_.reserve(entries);
  arena_.reserve(arenaBytes);
}

bool DirectoryIndex::Add(const CentralRecord& record, uint64_t recordOffset,
                         const unsigned char* storedName, const unsigned char* extra,
                         const std::string& name, bool nameFits) {
  if (entries_.size() >= kMaxEntries) return false;
  // A table made before holds no slot for this entry: made again when asked.
  if (tables_->exact.ready || tables_->folded.ready) tables_ = std::make_unique<Tables>();
  Entry entry{};
  entry.recordOffset = recordOffset;
  entry.localHeaderOffset = record.localHeaderOffset;
  entry.compressedSize = record.compressedSize;
  entry.uncompressedSize = record.uncompressedSize;
  entry.arenaOffset = arena_.size();
  entry.crc32 = record.crc32;
  entry.dosDateTime = record.dosDateTime;
  entry.externalAttributes = record.externalAttributes;
  entry.diskNumberStart = record.diskNumberStart;
  // The record's 16-bit fields, as parsed.
  entry.versionMadeBy = static_cast<uint16_t>(record.versionMadeBy);
  entry.versionNeeded = static_cast<uint16_t>(record.versionNeeded);
  entry.flags = static_cast<uint16_t>(record.flags);
  entry.method = static_cast<uint16_t>(record.method);
  entry.internalAttributes = static_cast<uint16_t>(record.internalAttributes);
  entry.nameSize = static_cast<uint16_t>(record.nameSize);
  entry.extraSize = static_cast<uint16_t>(record.extraSize);
  entry.commentSize = static_cast<uint16_t>(record.commentSize);
  entry.nameFitsCodePage = nameFits;
  const bool converted =
      name.size() != record.nameSize || std::memcmp(name.data(), storedName, record.nameSize) != 0;
  entry.nameConverted = converted;
  entry.convertedNameSize = converted ? static_cast<uint32_t>(name.size()) : 0;

  const char* stored = reinterpret_cast<const char*>(storedName);
  arena_.insert(arena_.end(), stored, stored + record.nameSize);
  const char* extraBytes = reinterpret_cast<const char*>(extra);
  arena_.insert(arena_.end(), extraBytes, extraBytes + record.extraSize);
  if (converted) arena_.insert(arena_.end(), name.begin(), name.end());
  entries_.push_back(entry);
  return true;
}

std::string_view DirectoryIndex::StoredName(size_t index) const {
  const Entry& e = entries_[index];
  return {arena_.data() + e.arenaOffset, e.nameSize};
}

std::string_view DirectoryIndex::Extra(size_t index) const {
  const Entry& e = entries_[index];
  return {arena_.data() + e.arenaOffset + e.nameSize, e.extraSize};
}

std::string_view DirectoryIndex::Name(size_t index) const {
  const Entry& e = entries_[index];
  if (!e.nameConverted) return StoredName(index);
  return {arena_.data() + e.arenaOffset + e.nameSize + e.extraSize, e.convertedNameSize};
}

void DirectoryIndex::Make(Table& table, bool folded) const {
  size_t slots = 16;
  while (slots < 2 * entries_.size()) slots *= 2;
  table.slots.assign(slots, 0);
  // In entry order, and only where no earlier entry has the name: the first
  // of several equal names is the one found.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].nameFitsCodePage) continue;
    Insert(table.slots, i, HashName(Name(i), folded), folded);
  }
  table.ready = true;
}

void DirectoryIndex::Insert(std::vector<uint64_t>& slots, size_t index, uint64_t hash,
                            bool folded) const {
  const size_t mask = slots.size() - 1;
  const uint64_t high = hash & 0xFFFFFFFF00000000ull;
  const std::string_view name = Name(index);
  size_t slot = static_cast<size_t>(hash) & mask;
  for (; slots[slot] != 0; slot = (slot + 1) & mask) {
    // An earlier entry of the same name keeps its place.
    if ((slots[slot] & 0xFFFFFFFF00000000ull) == high &&
        NamesEqual(Name(static_cast<size_t>(slots[slot] & 0xFFFFFFFFu) - 1), name, folded))
      return;
  }
  slots[slot] = Slot(index, hash);
}

std::optional<size_t> DirectoryIndex::Scan(std::string_view name, bool folded) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].nameFitsCodePage && NamesEqual(Name(i), name, folded)) return i;
  }
  return std::nullopt;
}

std::optional<size_t> DirectoryIndex::Probe(const Table& table, std::string_view name,
                                            bool folded) const {
  const uint64_t hash = HashName(name, folded);
  const size_t mask = table.slots.size() - 1;
  const uint64_t high = hash & 0xFFFFFFFF00000000ull;
  for (size_t slot = static_cast<size_t>(hash) & mask; table.slots[slot] != 0;
       slot = (slot + 1) & mask) {
    if ((table.slots[slot] & 0xFFFFFFFF00000000ull) != high) continue;
    const size_t index = static_cast<size_t>(table.slots[slot] & 0xFFFFFFFFu) - 1;
    if (NamesEqual(Name(index), name, folded)) return index;
  }
  return std::nullopt;
}

std::optional<size_t> DirectoryIndex::Find(Table& table, std::string_view name, bool folded) const {
  if (!table.ready && table.lookups.fetch_add(1) < kScannedLookups) return Scan(name, folded);
  // Another thread may be making it: the first to come makes it, the others
  // wait for it.
  std::call_once(table.made, [&] { Make(table, folded); });
  return Probe(table, name, folded);
}

std::optional<size_t> DirectoryIndex::FindExact(std::string_view name) const {
  return Find(tables_->exact, name, false);
}

std::optional<size_t> DirectoryIndex::FindFolded(std::string_view name) const {
  return Find(tables_->folded, name, true);
}

bool DirectoryIndex::HasTable(bool folded) const {
  return (folded ? tables_->folded : tables_->exact).ready;
}

}  // namespace zef
