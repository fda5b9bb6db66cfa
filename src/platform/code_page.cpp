#include "platform/code_page.h"

#include <langinfo.h>

#include <cctype>
#include <cstring>
#include <string>

namespace zef {
namespace {

int override_code_page = -1;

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
  if (override_code_page >= 0) return override_code_page;
  // nl_langinfo hands back the same pointer while the locale stays; only a
  // new pointer is worth comparing again.
  static const char* cached_pointer = nullptr;
  static std::string cached_codeset;
  static int cached_code_page = 0;
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return 0;
  if (codeset != cached_pointer || cached_codeset != codeset) {
    cached_pointer = codeset;
    cached_codeset = codeset;
    cached_code_page = CodePageOfCodeset(codeset);
  }
  return cached_code_page;
}

bool IsLeadByteInCodePage(int codePage, unsigned char byte) {
  switch (codePage) {
    case 932:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
      return byte >= 0x81 && byte <= 0xFE;
    default:
      return false;
  }
}

void SetCodePageOverride(int codePage) { override_code_page = codePage; }

}  // namespace zef
