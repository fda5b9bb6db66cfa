/*
 * Judges a relative path from its text alone, one trimmed component after another, without
 * touching the disk.
 */
#include "paths/path_containment.h"

#include <cstring>

#include "paths/path_normalizer.h"
#include "platform/ascii_case.h"

namespace zef {
namespace {

bool IsSeparatorByte(char byte) { return byte == '/' || byte == '\\'; }

// strchr also finds the terminating NUL of the set, so a zero byte is ruled out first.
bool IsBlank(char byte) { return byte != '\0' && std::strchr(kPathWhitespace, byte) != nullptr; }

}  // namespace

bool StaysBelowItsStart(const std::string& path) {
  bool first = true;
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = begin;
    while (end < path.size() && !IsSeparatorByte(path[end])) ++end;
    size_t from = begin;
    size_t to = end;
    while (from < to && IsBlank(path[from])) ++from;
    while (to > from && IsBlank(path[to - 1])) --to;
    const size_t length = to - from;
    // Refused at any depth: "a/../b" fails although it would resolve to "b".
    if (length == 2 && path.compare(from, 2, "..") == 0) return false;
    if (first) {
      // Blanks alone before the first separator vanish with the leading
      // trim, leaving a root separator.
      if (length == 0 && end < path.size()) return false;
      // Catches "C:x" as well as "C:\x", since no separator is required after the colon.
      if (length >= 2 && IsAsciiLetter(path[from]) && path[from + 1] == ':') return false;
    }
    first = false;
    begin = end + 1;
  }
  return true;
}

}  // namespace zef
