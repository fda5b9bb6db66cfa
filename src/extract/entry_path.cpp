#include "extract/entry_path.h"

#include "paths/path_containment.h"
#include "platform/hx_multibyte.h"

namespace zef {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

size_t LastComponentOffset(const std::string& path) {
  const bool multiByte = hxIsMultiByteCharSet();
  const char* const start = path.c_str();
  const char* const end = start + path.size();
  size_t offset = 0;
  for (const char* p = start; p < end;) {
    if (multiByte && hxIsMultiByteLeadEx(p)) {
      p = hxMultiByteNextChar(p);
      continue;
    }
    if (IsSeparator(*p)) offset = static_cast<size_t>(p - start) + 1;
    ++p;
  }
  return offset;
}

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
  // Folder creation trims blanks around each component, so " ../x" and
  // ".. /x" climb out there even though no component is exactly "..".
  return StaysBelowItsStart(name);
}

bool IsUsableFileName(const std::string& lastComponent) {
  return !lastComponent.empty() && lastComponent != "." && lastComponent != "..";
}

}  // namespace zef
