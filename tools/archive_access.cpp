/*
 * Opens an archive for the reading commands, turns a list of operands into entry indexes, and puts
 * failures into words on standard error. OpenedArchive owns the library handle, and the other
 * functions borrow it, so they need an archive that opened. Selection looks plain names up
 * directly and reads the entry records one by one only when a pattern, a folder or an exclude
 * calls for it. For a failed entry the status picks the wording, and a refused link has its data
 * read again so that the message can quote the target.
 */
#include "archive_access.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "entry_selection.h"
#include "entry_text.h"
#include "platform/file_names.h"

namespace zef::tool {

OpenedArchive::OpenedArchive(const std::string& name, const std::string& namesCharset)
    : name_(name), path_(name) {
  // The braces zero every option not set here. names_charset only points into namesCharset, which
  // outlives both open calls below.
  zef_open_options options{};
  options.names_charset = namesCharset.c_str();
  int systemError = 0;
  int status = zef_open_with_options(name.c_str(), &options, &archive_, &systemError);
  if (status == ZEF_ERR_CHARSET) {
    std::fprintf(stderr, "zef: cannot read names in '%s': unknown character set\n",
                 DisplayName(namesCharset).c_str());
    return;
  }
  // Only a missing file leads to the second try; a file that exists but does not open keeps its
  // own error.
  if (status == ZEF_ERR_NO_FILE) {
    int otherError = 0;
    const int other =
        zef_open_with_options((name + ".zef").c_str(), &options, &archive_, &otherError);
    // A missing name.zef says nothing new: the first reason stands.
    if (other != ZEF_ERR_NO_FILE) {
      // The second result counts even when it is a failure: with no "a" and a damaged "a.zef",
      // path_ becomes "a.zef" and the reason is that file's, while messages still say "a".
      path_ = name + ".zef";
      status = other;
      systemError = otherError;
    }
  }
  if (status == ZEF_OK) {
    // The library walks no more entries than the directory can hold.
    const uint64_t claimed = zef_entry_count_claimed(archive_);
    // Only a warning: the archive stays open, and callers work with the smaller count.
    if (claimed > EntryCount()) {
      std::fprintf(stderr,
                   "zef: %s: warning: the end record claims %llu entries; the directory has "
                   "room for %llu\n",
                   DisplayName(name).c_str(), static_cast<unsigned long long>(claimed),
                   static_cast<unsigned long long>(EntryCount()));
    }
    return;
  }
  // The system's own words where there are some; a folder is named as one.
  const std::string reason = status == ZEF_ERR_IS_FOLDER || systemError == 0
                                 ? zef_status_text(status)
                                 : std::strerror(systemError);
  std::fprintf(stderr, "zef: cannot open '%s': %s\n", DisplayName(name).c_str(), reason.c_str());
}

void ReportEntry(const OpenedArchive& archive, const std::string& entry,
                 const std::string& reason) {
  std::fprintf(stderr, "zef: %s: '%s': %s\n", DisplayName(archive.name()).c_str(),
               DisplayName(entry).c_str(), reason.c_str());
}

// EntryFailureText words these two as something said of the entry ("is encrypted", "uses
// compression method"), and ReportEntryFailure prints them without a colon. A status added here
// needs such wording too.
bool IsUnsupported(int status) { return status == ZEF_ERR_ENCRYPTED || status == ZEF_ERR_METHOD; }

namespace {

// Why a link entry was refused, said of its target: "link refused: its
// target '/etc/passwd' is absolute".
std::string LinkRefusalText(const OpenedArchive& archive, const zef_entry_info& info) {
  constexpr size_t kShown = 4096;
  std::string target;
  zef_entry_write_to(
      archive.get(), info.index,
      [](void* context, const void* data, size_t size) {
        std::string& into = *static_cast<std::string*>(context);
        // Keeps at most 4097 bytes. The subtraction cannot wrap, because the callback asks to stop
        // as soon as more than 4096 are held.
        into.append(static_cast<const char*>(data), std::min(size, kShown + 1 - into.size()));
        return into.size() > kShown ? 1 : 0;
      },
      &target);
  if (target.empty()) return "link refused: its target is empty";
  if (target.size() > kShown - 1) return "link refused: its target is 4096 bytes or longer";
  // "/x", "\x" and "C:x" all count as absolute. The cast is needed because isalpha is undefined
  // for negative char values.
  const bool absolute = target[0] == '/' || target[0] == '\\' ||
                        (target.size() >= 2 &&
                         std::isalpha(static_cast<unsigned char>(target[0])) && target[1] == ':');
  return "link refused: its target '" + DisplayName(target) + "' " +
         (absolute ? "is absolute" : "leads outside the target folder");
}

}  // namespace

// detail is added only to the texts of EntryFailureText; a link refusal already quotes its target
// and goes without it.
void ReportEntryFailure(const OpenedArchive& archive, const std::string& entry, int status,
                        const zef_entry_info& info, const std::string& detail) {
  const std::string reason = status == ZEF_ERR_LINK_TARGET
                                 ? LinkRefusalText(archive, info)
                                 : EntryFailureText(status, info) + detail;
  if (IsUnsupported(status)) {
    // Said of the entry: "zef: A: 'x' is encrypted; not supported".
    std::fprintf(stderr, "zef: %s: '%s' %s\n", DisplayName(archive.name()).c_str(),
                 DisplayName(entry).c_str(), reason.c_str());
  } else {
    ReportEntry(archive, entry, reason);
  }
}

std::string EntryFailureText(int status, const zef_entry_info& info) {
  if (status == ZEF_ERR_ENCRYPTED) return "is encrypted; not supported";
  if (status == ZEF_ERR_METHOD) {
    return "uses compression method " + std::to_string(info.method) + "; not supported";
  }
  if (status == ZEF_ERR_NAME) {
    // Which of the refusals it is, in the order extraction checks them.
    if (!info.name_in_code_page) return "name refused: it has characters the code page lacks";
    // Searched by length, since a zero byte would end the name early for any C string function.
    if (std::memchr(info.name, '\0', info.name_length) != nullptr) {
      return "name refused: it holds a zero byte";
    }
    const std::string name(info.name, info.name_length);
    if (SystemRefusesNameIn(name)) {
      return "name refused: Windows reserves it (a device, a forbidden character, a dot or blank "
             "at the end)";
    }
    // Reached by elimination: no check here looks at the path itself.
    return "name refused: absolute, or leading outside the target folder";
  }
  return zef_status_text(status);
}

// Appends to selected and unmatched without clearing them. Plain names are located first; then
// either those indexes are taken as they are, or a walk over all entries decides. On false,
// selected may hold the entries chosen before the bad record, and unmatched has not been touched.
bool SelectEntries(const OpenedArchive& archive, const std::vector<std::string>& operands,
                   const std::vector<std::string>& excludes, std::vector<uint64_t>& selected,
                   std::vector<std::string>& unmatched) {
  // Nothing here is sized by the entry count: what is kept grows with the
  // operands and with the entries actually read.
  const uint64_t count = archive.EntryCount();
  std::vector<bool> matchedOperand(operands.size(), false);
  // Plain names go through the library's lookup, as the reader finds them.
  std::vector<uint64_t> located;
  for (size_t i = 0; i < operands.size(); ++i) {
    const std::string& operand = operands[i];
    if (HasWildcards(operand) || (!operand.empty() && operand.back() == '/')) continue;
    uint64_t index = 0;
    if (zef_locate(archive.get(), operand.data(), operand.size(), &index) == ZEF_OK) {
      located.push_back(index);
      matchedOperand[i] = true;
    }
  }
  // Two operands can find the same entry, which must be selected once. Sorting also gives archive
  // order and is what binary_search in the walk relies on.
  std::sort(located.begin(), located.end());
  located.erase(std::unique(located.begin(), located.end()), located.end());
  // For "a.txt b.txt" without excludes no record is read here; adding "docs/" or "*.c" makes the
  // walk necessary.
  bool needWalk = !excludes.empty();
  for (const std::string& operand : operands) {
    needWalk = needWalk || HasWildcards(operand) || (!operand.empty() && operand.back() == '/');
  }
  if (!needWalk) {
    if (operands.empty()) {
      for (uint64_t index = 0; index < count; ++index) selected.push_back(index);
    } else {
      selected.insert(selected.end(), located.begin(), located.end());
    }
  }
  for (uint64_t index = 0; needWalk && index < count; ++index) {
    zef_entry_info info;
    const int status = zef_entry_info_at(archive.get(), index, &info);
    if (status != ZEF_OK) {
      // Messages count entries from 1, indexes from 0.
      std::fprintf(stderr, "zef: %s: entry %llu: %s\n", DisplayName(archive.name()).c_str(),
                   static_cast<unsigned long long>(index + 1), zef_status_text(status));
      return false;
    }
    const std::string name(info.name, info.name_length);
    bool chosen = operands.empty() || std::binary_search(located.begin(), located.end(), index);
    // The loop runs on after a hit, since every operand that fits this entry has to be marked as
    // matched.
    for (size_t i = 0; i < operands.size(); ++i) {
      const std::string& operand = operands[i];
      // "docs/" takes the entry "docs/" itself and "docs/a.txt", but not "docs2/a.txt".
      const bool below = !operand.empty() && operand.back() == '/' &&
                         name.compare(0, operand.size(), operand) == 0;
      if (below || (HasWildcards(operand) && MatchPattern(operand, name))) {
        chosen = true;
        matchedOperand[i] = true;
      }
    }
    // Excludes come last and so win over any operand. An operand whose entries are all excluded
    // still counts as matched.
    for (const std::string& pattern : excludes) {
      if (Excluded(pattern, name)) chosen = false;
    }
    if (chosen) selected.push_back(index);
  }
  for (size_t i = 0; i < operands.size(); ++i) {
    if (!matchedOperand[i]) unmatched.push_back(operands[i]);
  }
  return true;
}

}  // namespace zef::tool
