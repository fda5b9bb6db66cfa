/*
 * Tells which character set the process's names are in, from an override when one is set and from
 * the system otherwise. Codeset names are reduced to one spelling before they are compared. The
 * override is read afresh on each call, so a change takes effect at once.
 */
#include "platform/code_page.h"

#include <cctype>
#include <cstring>
#include <string>

namespace zef {
namespace {

// -1 means no override; 0 is one, and makes CurrentCodePage answer 0 without asking the system.
int override_code_page = -1;

// "Shift_JIS" and "SHIFT-JIS" both become "SHIFTJIS".
std::string Normalized(const char* codeset) {
  std::string name;
  for (const char* p = codeset; *p != '\0'; ++p) {
    if (*p == '-' || *p == '_') continue;
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  return name;
}

}  // namespace

int CodePageOfCodeset(const char* codeset) {
  const std::string name = Normalized(codeset);
  if (name == "SHIFTJIS" || name == "SJIS" || name == "CP932" || name == "WINDOWS31J" ||
      name == "MSKANJI")
    return 932;
  if (name == "GBK" || name == "CP936" || name == "GB2312" || name == "EUCCN") return 936;
  if (name == "EUCKR" || name == "CP949" || name == "UHC") return 949;
  if (name == "BIG5" || name == "CP950" || name == "BIG5HKSCS") return 950;
  return 0;
}

int CurrentCodePage() {
  // UTF-8 has no double-byte characters.
  if (override_code_page == kUtf8CodePage) return 0;
  if (override_code_page >= 0) return override_code_page;
  return SystemCodePage();
}

std::string CodePageCharset() {
  // An override of 0 gives no "CP" name, so the system's is used.
  if (override_code_page > 0) return "CP" + std::to_string(override_code_page);
  return SystemCharset();
}

bool CodePageIsUtf8() {
  const std::string name = Normalized(CodePageCharset().c_str());
  return name == "UTF8" || name == "CP65001";
}

std::string StoredNameCharset() {
  return override_code_page >= 0 ? std::string() : SystemStoredNameCharset();
}

void SetCodePageOverride(int codePage) { override_code_page = codePage; }

}  // namespace zef
