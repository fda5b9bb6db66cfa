#include "extract/entry_path.h"

#include "paths/path_containment.h"
#include "platform/ascii_case.h"
#include "platform/code_page_path.h"
#include "platform/file_names.h"
#include "zip/zip_headers.h"

namespace zef {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

size_t LastComponentOffset(const std::string& path) { return LastComponentStart(path); }

bool IsContainedEntryName(const std::string& name) {
  if (name.empty()) return true;
  if (IsSeparator(name[0])) return false;
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') return false;
  // Every byte that could be a separator counts as one here: a name is
  // refused rather than risk a ".." the file system would see.
  size_t begin = 0;
  while (begin <= name.size()) {
    size_t end = begin;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (name.compare(begin, end - begin, "..") == 0) return false;
    begin = end + 1;
  }
  // zefMakeDir trims blanks around each component, so " ../x" and ".. /x"
  // would climb out there. Extraction makes its folders untrimmed, names as
  // stored, but such names stay refused: no archive needs them.
  return StaysBelowItsStart(name);
}

EntryKind KindOfEntry(const ZipEntryInfo& info, const std::string& lastComponent) {
  constexpr uint32_t kMsDosFolder = 0x10;
  const uint32_t type = (info.externalAttributes >> 16) & kUnixTypeMask;
  if (lastComponent.empty()) return EntryKind::kFolder;
  if (info.uncompressedSize == 0 &&
      ((info.externalAttributes & kMsDosFolder) != 0 || type == kUnixFolderType)) {
    return EntryKind::kFolder;
  }
  return type == kUnixLinkType ? EntryKind::kLink : EntryKind::kFile;
}

bool IsContainedLinkTarget(const std::string& target, size_t depth) {
  if (target.empty() || target.find('\0') != std::string::npos) return false;
  if (IsSeparator(target[0])) return false;
  if (target.size() >= 2 && IsAsciiLetter(target[0]) && target[1] == ':') return false;
  bool climbing = true;
  size_t begin = 0;
  while (begin <= target.size()) {
    size_t end = begin;
    while (end < target.size() && !IsSeparator(target[end])) ++end;
    const std::string component = target.substr(begin, end - begin);
    if (component == "..") {
      if (!climbing || depth == 0) return false;
      --depth;
    } else if (!component.empty() && component != ".") {
      climbing = false;
    }
    begin = end + 1;
  }
  return true;
}

bool IsNameTheSystemRefuses(const std::string& written, bool usePaths) {
  return SystemRefusesNameIn(usePaths ? written : written.substr(LastComponentOffset(written)));
}

std::string NameAsWritten(const std::string& entryName) {
  const size_t last = LastComponentOffset(entryName);
  if (entryName.compare(last, std::string::npos, ".") != 0) return entryName;
  return entryName.substr(0, last) + "_";
}

bool IsUsableFileName(const std::string& lastComponent) {
  return !lastComponent.empty() && lastComponent != "." && lastComponent != "..";
}

}  // namespace zef
