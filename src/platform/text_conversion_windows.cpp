#include "platform/text_conversion.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/code_page.h"

namespace zef {
namespace {

// The Windows code page of a character-set name as iconv knows it
// ("UTF-8", "CP932", "SHIFT_JIS", "EUC-JP"...); 0 when there is none.
UINT CodePageOfName(const std::string& name) {
  std::string key;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  UINT codePage = 0;
  if (key == "UTF8") {
    codePage = CP_UTF8;
  } else if (key == "EUCJP") {
    codePage = 20932;
  } else if (key == "ISO88591" || key == "LATIN1") {
    codePage = 28591;
  } else if (key == "ASCII" || key == "USASCII" || key == "ANSIX3.41968") {
    codePage = 20127;
  } else {
    const size_t digits = key.compare(0, 2, "CP") == 0        ? 2
                          : key.compare(0, 7, "WINDOWS") == 0 ? 7
                                                              : 0;
    if (digits != 0 && key.size() > digits &&
        key.find_first_not_of("0123456789", digits) == std::string::npos) {
      codePage = static_cast<UINT>(std::strtoul(key.c_str() + digits, nullptr, 10));
    } else {
      codePage = static_cast<UINT>(CodePageOfCodeset(name.c_str()));
    }
  }
  return codePage != 0 && IsValidCodePage(codePage) ? codePage : 0;
}

}  // namespace

TextConverter::TextConverter(const std::string& from, const std::string& to)
    : fromCodePage_(CodePageOfName(from)), toCodePage_(CodePageOfName(to)) {}

TextConverter::~TextConverter() = default;

bool TextConverter::IsOpen() const { return fromCodePage_ != 0 && toCodePage_ != 0; }

// Through UTF-16; a character the target code page lacks fails the
// conversion instead of becoming a look-alike or '?'.
bool TextConverter::Convert(const char* text, char* buffer, size_t size) {
  if (size == 0) return false;
  buffer[0] = '\0';
  if (!IsOpen()) return false;
  if (*text == '\0') return true;
  const int wideLength =
      MultiByteToWideChar(fromCodePage_, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (wideLength <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(wideLength));
  if (MultiByteToWideChar(fromCodePage_, MB_ERR_INVALID_CHARS, text, -1, wide.data(), wideLength) !=
      wideLength)
    return false;
  const bool utf8 = toCodePage_ == CP_UTF8;
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(
      toCodePage_, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, wide.data(), -1, buffer,
      static_cast<int>(size), nullptr, utf8 ? nullptr : &usedDefault);
  if (length <= 0 || usedDefault) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

bool TextConverter::ConvertAll(const std::string& text, std::string& out) {
  out.clear();
  if (!IsOpen()) return false;
  if (text.empty()) return true;
  // Names and messages: far below the 2 GiB an int counts.
  const int textLength = static_cast<int>(text.size());
  int wideLength =
      MultiByteToWideChar(fromCodePage_, MB_ERR_INVALID_CHARS, text.data(), textLength, nullptr, 0);
  if (wideLength <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(wideLength));
  if (MultiByteToWideChar(fromCodePage_, MB_ERR_INVALID_CHARS, text.data(), textLength, wide.data(),
                          wideLength) != wideLength)
    return false;
  const bool utf8 = toCodePage_ == CP_UTF8;
  // A character beyond U+FFFF is two UTF-16 units; where the code page has
  // no such characters (all but UTF-8 and GB18030) it is to become one '?',
  // not two: one unit that no code page holds stands in for the pair.
  if (!utf8 && toCodePage_ != 54936) {
    size_t kept = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
      const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
                        wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
      wide[kept++] = pair ? static_cast<wchar_t>(0xFFFF) : wide[i];
      if (pair) ++i;
    }
    wide.resize(kept);
    wideLength = static_cast<int>(kept);
  }
  // A character the target code page lacks becomes '?' and fails the
  // conversion; no look-alike stands in for it.
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  const char* const questionMark = utf8 ? nullptr : "?";
  BOOL usedDefault = FALSE;
  BOOL* const used = utf8 ? nullptr : &usedDefault;
  const int length = WideCharToMultiByte(toCodePage_, flags, wide.data(), wideLength, nullptr, 0,
                                         questionMark, used);
  if (length <= 0) return false;
  out.resize(static_cast<size_t>(length));
  if (WideCharToMultiByte(toCodePage_, flags, wide.data(), wideLength, &out[0], length,
                          questionMark, used) != length) {
    out.clear();
    return false;
  }
  return usedDefault == FALSE;
}

}  // namespace zef
