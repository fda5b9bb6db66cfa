#include "platform/text_conversion.h"

#include <iconv.h>

#include <cstring>

namespace zef {

// glibc's iconv_t is a pointer; it is kept as one of no particular type so
// that the header needs no iconv.
TextConverter::TextConverter(const std::string& from, const std::string& to)
    : descriptor_(iconv_open(to.c_str(), from.c_str())) {}

TextConverter::~TextConverter() {
  if (IsOpen()) iconv_close(static_cast<iconv_t>(descriptor_));
}

bool TextConverter::IsOpen() const {
  return static_cast<iconv_t>(descriptor_) != reinterpret_cast<iconv_t>(-1);
}

bool TextConverter::Convert(const char* text, char* buffer, size_t size) {
  if (size == 0) return false;
  buffer[0] = '\0';
  if (!IsOpen()) return false;
  iconv(static_cast<iconv_t>(descriptor_), nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text);
  size_t in_left = std::strlen(text);
  char* out = buffer;
  size_t out_left = size - 1;
  const size_t result = iconv(static_cast<iconv_t>(descriptor_), &in, &in_left, &out, &out_left);
  if (result == static_cast<size_t>(-1) ||
      iconv(static_cast<iconv_t>(descriptor_), nullptr, nullptr, &out, &out_left) ==
          static_cast<size_t>(-1)) {
    buffer[0] = '\0';
    return false;
  }
  *out = '\0';
  return true;
}

}  // namespace zef
