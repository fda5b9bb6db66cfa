/*
 * Walks path text character by character in the current code page and builds the keys for
 * comparing characters.
 */
#include "hxpv/pv_path.h"

#include <cctype>

#include "platform/code_page.h"
#include "platform/code_page_path.h"

namespace zef {

bool pvIsPathSep(int byte) { return byte == '\\' || byte == '/'; }

bool pvIsMultiByteLead(unsigned char byte) { return IsLeadByteInCodePage(CurrentCodePage(), byte); }

size_t pvCharLength(const char* at, const char* end) { return CharacterLengthIn(at, end); }

const char* pvFindLastNotSep(const char* first, const char* last) {
  if (first == nullptr || last == nullptr || last < first) return nullptr;
  const char* end = last + 1;
  const char* found = nullptr;
  for (const char* p = first; p < end;) {
    const size_t length = pvCharLength(p, end);
    // A two-byte character counts even if its trail byte is 0x5C.
    if (length == 2 || !pvIsPathSep(*p)) found = p + length - 1;
    p += length;
  }
  return found;
}

// The key ranges cannot overlap: 'A' gives 0x61, '/' gives 0x5C, and with 0x83 as a lead byte,
// 0x83 0x5C gives 0x3835C and a lone 0x83 gives 0x28300.
pvFoldedChar pvFoldedCharAt(const char* at, const char* end) {
  const auto byte = static_cast<unsigned char>(*at);
  if (pvIsMultiByteLead(byte)) {
    if (at + 1 < end) {
      return 0x30000u | (static_cast<pvFoldedChar>(byte) << 8) | static_cast<unsigned char>(at[1]);
    }
    return 0x20000u | (static_cast<pvFoldedChar>(byte) << 8);
  }
  const auto folded = static_cast<unsigned char>(std::tolower(byte));
  return folded == '/' ? pvFoldedChar{'\\'} : pvFoldedChar{folded};
}

}  // namespace zef
