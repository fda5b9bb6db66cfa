// ASCII letters and their case, the same under every locale: the C
// library's tolower and strcasecmp follow the locale, and Windows has no
// strcasecmp. Entry names, file extensions and answers compare this way.
#ifndef ZEF_PLATFORM_ASCII_CASE_H
#define ZEF_PLATFORM_ASCII_CASE_H

#include <cstddef>

namespace zef {

constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// c in upper case when it is an ASCII letter; every other byte as it is.
constexpr char ToUpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when the first length bytes of a and b are equal up to ASCII case.
inline bool EqualsIgnoringAsciiCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
  }
  return true;
}

// True when the zero-terminated a and b are equal up to ASCII case.
inline bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (ToUpperAscii(*a) != ToUpperAscii(*b)) return false;
    if (*a == '\0') return true;
  }
}

}  // namespace zef

#endif
