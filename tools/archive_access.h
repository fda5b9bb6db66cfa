// The commands that read an archive see it through the entries interface:
// opening it by the name the user gave, and choosing its entries.
#ifndef ZEF_TOOLS_ARCHIVE_ACCESS_H
#define ZEF_TOOLS_ARCHIVE_ACCESS_H

#include <cstdint>
#include <string>
#include <vector>

#include "zefarchiver/entries.h"

namespace zef::tool {

class OpenedArchive {
 public:
  // Opens name, or name with ".zef" added when no file of that name exists
  // (the rule by which the library finds archives). On failure it says on
  // standard error why ("zef: cannot open 'NAME': REASON") and is false.
  // namesCharset: the character set of names without a UTF-8 form ("" for
  // names as stored); one the system cannot convert from is said so.
  explicit OpenedArchive(const std::string& name, const std::string& namesCharset = "");
  ~OpenedArchive() { zef_close(archive_); }
  OpenedArchive(const OpenedArchive&) = delete;
  OpenedArchive& operator=(const OpenedArchive&) = delete;

  explicit operator bool() const { return archive_ != nullptr; }
  zef_archive* get() const { return archive_; }
  uint64_t EntryCount() const { return zef_entry_count(archive_); }
  // The name as the user gave it, for messages.
  const std::string& name() const { return name_; }
  // The path that was opened: name, or name with ".zef".
  const std::string& path() const { return path_; }

 private:
  std::string name_;
  std::string path_;
  zef_archive* archive_ = nullptr;
};

// "zef: ARCHIVE: 'ENTRY': REASON" on standard error, the entry's name shown
// with its control characters escaped.
void ReportEntry(const OpenedArchive& archive, const std::string& entry, const std::string& reason);

// Why an entry could not be read, in words: the status's text, or for an
// entry the library cannot decode what it is ("is encrypted; not
// supported", "uses compression method 12; not supported").
std::string EntryFailureText(int status, const zef_entry_info& info);

// True for the statuses of entries the library cannot decode.
bool IsUnsupported(int status);

// ReportEntry with EntryFailureText(status, info) + detail as the reason;
// an entry that cannot be decoded gets "zef: ARCHIVE: 'ENTRY' is encrypted;
// not supported" (no colon: the reason is said of the entry).
void ReportEntryFailure(const OpenedArchive& archive, const std::string& entry, int status,
                        const zef_entry_info& info, const std::string& detail = "");

// The entries an operand list selects, in archive order. Each operand is a
// shell pattern when it has wildcards, everything below a folder when it
// ends with '/', and otherwise a name found by the library's lookup. With
// no operands every entry is selected. An entry matching an exclude
// pattern is left out. unmatched receives the operands that selected
// nothing. False (after a message) when an entry's record cannot be read.
bool SelectEntries(const OpenedArchive& archive, const std::vector<std::string>& operands,
                   const std::vector<std::string>& excludes, std::vector<uint64_t>& selected,
                   std::vector<std::string>& unmatched);

}  // namespace zef::tool

#endif
