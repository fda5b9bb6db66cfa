#include "platform/code_page_path.h"

#include "platform/ascii_case.h"
#include "platform/code_page.h"

namespace zef {
namespace {

bool IsSeparatorByte(char c) { return c == '/' || c == '\\'; }

// The scans below ask for the code page once, not at every character:
// asking means a look at the locale, which costs more than the scan.
size_t LengthInCodePage(int codePage, const std::string& text, size_t at) {
  return CharacterLengthInCodePage(codePage, text.data() + at, text.data() + text.size());
}

}  // namespace

size_t CharacterLengthInCodePage(int codePage, const char* at, const char* end) {
  // Code page 0 has no lead bytes: no call per byte.
  if (codePage == 0) return 1;
  const auto byte = static_cast<unsigned char>(*at);
  return IsLeadByteInCodePage(codePage, byte) && at + 1 < end ? 2 : 1;
}

size_t CharacterLengthIn(const char* at, const char* end) {
  return CharacterLengthInCodePage(CurrentCodePage(), at, end);
}

size_t CharacterLengthAt(const std::string& text, size_t at) {
  return CharacterLengthIn(text.data() + at, text.data() + text.size());
}

bool EndsWithSeparator(const std::string& path) {
  const int codePage = CurrentCodePage();
  size_t last = 0;
  for (size_t at = 0; at < path.size(); at += LengthInCodePage(codePage, path, at)) last = at;
  return !path.empty() && IsSeparatorByte(path[last]) && last + 1 == path.size();
}

void DropTrailingSeparators(std::string& path, size_t keep) {
  // The end of the last character that is no separator.
  const int codePage = CurrentCodePage();
  size_t contentEnd = 0;
  for (size_t at = 0; at < path.size();) {
    const size_t length = LengthInCodePage(codePage, path, at);
    if (length == 2 || !IsSeparatorByte(path[at])) contentEnd = at + length;
    at += length;
  }
  const size_t least = keep < path.size() ? keep : path.size();
  path.resize(contentEnd > least ? contentEnd : least);
}

std::string JoinPath(const std::string& folder, const std::string& name, char separator) {
  if (folder.empty()) return name;
  std::string joined = folder;
  if (!EndsWithSeparator(joined)) joined += separator;
  joined += name;
  return joined;
}

size_t NextSeparator(const std::string& path, size_t from) {
  const int codePage = CurrentCodePage();
  for (size_t at = from; at < path.size(); at += LengthInCodePage(codePage, path, at)) {
    if (IsSeparatorByte(path[at])) return at;
  }
  return std::string::npos;
}

size_t LastComponentStart(const std::string& path) {
  const int codePage = CurrentCodePage();
  // Without lead bytes every '/' and '\\' is a separator: the last one is
  // found from the end.
  if (codePage == 0) {
    size_t start = path.size();
    while (start > 0 && !IsSeparatorByte(path[start - 1])) --start;
    return start;
  }
  size_t start = 0;
  for (size_t at = 0; at < path.size(); at += LengthInCodePage(codePage, path, at)) {
    if (IsSeparatorByte(path[at])) start = at + 1;
  }
  return start;
}

bool EqualsIgnoringAsciiCaseByCharacters(const char* a, const char* b, size_t length) {
  const int codePage = CurrentCodePage();
  for (size_t at = 0; at < length; ++at) {
    if (IsLeadByteInCodePage(codePage, static_cast<unsigned char>(a[at])) && at + 1 < length) {
      // A lead byte is no letter: b holds the same lead, so the same
      // character starts there.
      if (a[at] != b[at] || a[at + 1] != b[at + 1]) return false;
      ++at;
    } else if (ToUpperAscii(a[at]) != ToUpperAscii(b[at])) {
      return false;
    }
  }
  return true;
}

}  // namespace zef
