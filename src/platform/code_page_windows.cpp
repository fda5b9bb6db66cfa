/*
 * Derives the process's code page, its charset name and its lead bytes from GetACP and the system
 * locale. The four double-byte code pages keep their number and others become 0, which
 * IsLeadByteInCodePage answers with false.
 */
#include <windows.h>

#include <cwchar>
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

std::string SystemStoredNameCharset() {
  if (GetACP() != CP_UTF8) return std::string();
  // GetACP answers for this process; the system's locale keeps its own.
  wchar_t text[8];
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, text, 8) <= 0)
    return std::string();
  // A system locale text of "932" ends as "CP932"; text without digits parses to 0 and is turned
  // down below.
  const unsigned long codePage = std::wcstoul(text, nullptr, 10);
  if (codePage == 0 || codePage == CP_UTF8 || !IsValidCodePage(static_cast<UINT>(codePage)))
    return std::string();
  return "CP" + std::to_string(codePage);
}

bool IsLeadByteInCodePage(int codePage, unsigned char byte) {
  if (codePage == 0) return false;
  return IsDBCSLeadByteEx(static_cast<UINT>(codePage), byte) != FALSE;
}

}  // namespace zef
