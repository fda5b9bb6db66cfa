/*
 * Steps through and searches text by whole characters, asking for the current code page on each
 * call.
 */
#include "hxpv/hx_multibyte.h"

#include <cstring>

#include "platform/code_page.h"

namespace zef {

bool hxIsMultiByteCharSet() { return CurrentCodePage() != 0; }

bool hxIsMultiByteLeadEx(const char* byte) {
  return byte != nullptr && hxIsMultiByteLead(static_cast<unsigned char>(*byte));
}

// Steps over the terminator too, so the caller must stop at it.
const char* hxMultiByteNextChar(const char* lead) {
  if (hxIsMultiByteLeadEx(lead) && lead[1] != '\0') return lead + 2;
  return lead + 1;
}

const char* hxMultiByteStrChr(const char* text, int byte) {
  const int code_page = CurrentCodePage();
  const char target = static_cast<char>(byte);
  if (code_page == 0) return std::strchr(text, byte);
  for (const char* p = text; *p != '\0';) {
    // Skips both bytes, so a trail byte of 0x5C does not match a search for '\'.
    if (IsLeadByteInCodePage(code_page, static_cast<unsigned char>(*p))) {
      p += (p[1] != '\0') ? 2 : 1;
      continue;
    }
    if (*p == target) return p;
    ++p;
  }
  // Like strchr, a search for the zero byte finds the terminator.
  return target == '\0' ? text + std::strlen(text) : nullptr;
}

char* hxMultiByteStrChr(char* text, int byte) {
  return const_cast<char*>(hxMultiByteStrChr(static_cast<const char*>(text), byte));
}

bool hxIsMultiByteLead(unsigned char byte) { return IsLeadByteInCodePage(CurrentCodePage(), byte); }

}  // namespace zef
