/*
 * Splits a path text into its root and the names after it. A walk asks for the length at an
 * offset, then passes both on to get the next offset. It ends at the NUL, where the offset stays
 * put.
 */
#include "paths/path_components.h"

#include <cctype>
#include <cstring>

#include "hxpv/pv_path.h"

namespace zef {

size_t PathRootLength(const char* text) {
  const auto first = static_cast<unsigned char>(text[0]);
  if (!pvIsMultiByteLead(first) && std::isalpha(first) && text[1] == ':') {
    return pvIsPathSep(text[2]) ? 3 : 2;
  }
  if (!pvIsPathSep(text[0])) return 0;
  if (!pvIsPathSep(text[1])) return 1;
  // The server name is scanned byte by byte, as the server prefix has always
  // been recognised.
  for (size_t i = 2; text[i] != '\0'; ++i) {
    // "\\srv\share" gives 5, which leaves the share as the next component.
    if (pvIsPathSep(text[i])) return i;
  }
  return std::strlen(text);
}

size_t PathComponentLength(const char* text, size_t start) {
  if (text[start] == '\0') return 1;
  const size_t root = PathRootLength(text);
  if (root > 0 && start < root) return root - start;
  if (text[start + 1] == '\0') return 1;
  const char* end = text + start + std::strlen(text + start);
  const char* p = text + start;
  // The first character is taken untested, so the length is never 0 and a walk moves on.
  p += pvCharLength(p, end);
  while (p < end && !pvIsPathSep(*p)) p += pvCharLength(p, end);
  return static_cast<size_t>(p - (text + start));
}

size_t NextPathComponent(const char* text, size_t start, size_t length) {
  if (text[start] == '\0') return start;
  size_t next = start + length;
  while (text[next] != '\0' && pvIsPathSep(text[next])) ++next;
  return next;
}

}  // namespace zef
