#include <langinfo.h>

#include <cstring>
#include <string>

#include "platform/code_page.h"

namespace zef {

int SystemCodePage() {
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

std::string SystemCharset() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return "UTF-8";
  // glibc's name for the character set of the C locale.
  if (std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0)
    return "UTF-8";
  return codeset;
}

// Linux takes names as bytes: they are stored as the process has them.
std::string SystemStoredNameCharset() { return std::string(); }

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

}  // namespace zef
