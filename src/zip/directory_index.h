// The central directory read once: a compact table of its records, the
// stored names and extra fields in one arena, and two hash tables that find
// an entry by its name exactly or with ASCII letters folded. The reader
// serves its walks, lookups and record reads from it instead of going back
// to the file.
//
// A hash table is made on the lookup after the first few of its kind, which
// scan the records: an archive opened for one entry (zef cat) costs no more
// than one pass over the names, and one opened for many gets its tables.
//
// Memory: 80 bytes a record in the table, 32 in the two hash tables once
// made (an 8-byte slot, at a load of at most one half, in each),
// plus the stored name and extra field of every entry, plus the name in the
// process's code page where it differs from the stored one.
#ifndef ZEF_ZIP_DIRECTORY_INDEX_H
#define ZEF_ZIP_DIRECTORY_INDEX_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/zip_headers.h"

namespace zef {

class DirectoryIndex {
 public:
  // One central record, ZIP64 values applied.
  struct Entry {
    uint64_t recordOffset;  // where the record starts, from the archive's start
    uint64_t localHeaderOffset;
    uint64_t compressedSize;
    uint64_t uncompressedSize;
    uint64_t arenaOffset;  // stored name, extra field, then the converted name if any
    uint32_t crc32;
    uint32_t dosDateTime;
    uint32_t externalAttributes;
    uint32_t diskNumberStart;
    uint32_t convertedNameSize;  // 0 unless the name differs from the stored one
    uint16_t versionMadeBy;
    uint16_t versionNeeded;
    uint16_t flags;
    uint16_t method;
    uint16_t internalAttributes;
    uint16_t nameSize;
    uint16_t extraSize;
    uint16_t commentSize;
    bool nameFitsCodePage;
    bool nameConverted;
  };

  // The most entries the hash tables number.
  static constexpr uint64_t kMaxEntries = 0xFFFFFFFEu;

  void Clear();
  // Room set aside ahead of the records (a hint: Add grows the table too).
  void Reserve(size_t entries, size_t arenaBytes);
  // Adds the record with its stored name and extra field, and the name as
  // the process sees it. False when the table is full.
  bool Add(const CentralRecord& record, uint64_t recordOffset, const unsigned char* storedName,
           const unsigned char* extra, const std::string& name, bool nameFits);

  size_t Size() const { return entries_.size(); }
  const Entry& At(size_t index) const { return entries_[index]; }
  std::string_view StoredName(size_t index) const;
  std::string_view Extra(size_t index) const;
  // The name in the process's code page.
  std::string_view Name(size_t index) const;

  // The first entry whose name (in the process's code page, and wholly in
  // it) is exactly these bytes; then, for FindFolded, equal with ASCII
  // letters compared without regard to case. A lookup may make its hash
  // table: once, whichever of the threads that share the index asks.
  std::optional<size_t> FindExact(std::string_view name) const;
  std::optional<size_t> FindFolded(std::string_view name) const;

  // Lookups of a kind that scan the records before its hash table is made.
  static constexpr int kScannedLookups = 4;
  // True once the hash table of the kind was made (for tests).
  bool HasTable(bool folded) const;

 private:
  // Open addressing: in each used slot the entry index + 1 and the high
  // half of its name's hash; 0 in a free one.
  struct Table {
    std::atomic<int> lookups{0};
    std::once_flag made;
    std::atomic<bool> ready{false};
    std::vector<uint64_t> slots;
  };
  struct Tables {
    Table exact;
    Table folded;
  };

  std::optional<size_t> Find(Table& table, std::string_view name, bool folded) const;
  std::optional<size_t> Scan(std::string_view name, bool folded) const;
  std::optional<size_t> Probe(const Table& table, std::string_view name, bool folded) const;
  void Make(Table& table, bool folded) const;
  // Adds the entry unless an earlier one has the same name.
  void Insert(std::vector<uint64_t>& slots, size_t index, uint64_t hash, bool folded) const;

  std::vector<Entry> entries_;
  std::vector<char> arena_;
  // Made anew whenever the records change; filled by the lookups.
  std::unique_ptr<Tables> tables_ = std::make_unique<Tables>();
};

}  // namespace zef

#endif
