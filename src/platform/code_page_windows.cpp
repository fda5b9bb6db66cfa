/*
 * Takes the code page, charset name and lead bytes from the Windows ANSI code page calls.
 */
#include <windows.h>

#include <string>

#include "platform/code_page.h"

namespace zef {

int SystemCodePage() {
  const UINT ansi = GetACP();
  switch (ansi) {
    case 932:
    case 936:
    case 949:
    case 950:
      return static_cast<int>(ansi);
    default:
      return 0;
  }
}

std::string SystemCharset() { return "CP" + std::to_string(GetACP()); }

bool IsLeadByteInCodePage(int codePage, unsigned char byte) {
  // Windows reads code page 0 as the ANSI default, which may be double-byte.
  if (codePage == 0) return false;
  return IsDBCSLeadByteEx(static_cast<UINT>(codePage), byte) != FALSE;
}

}  // namespace zef
