// Conversion of text between character sets (iconv), owned as one object.
#ifndef ZEF_PLATFORM_TEXT_CONVERSION_H
#define ZEF_PLATFORM_TEXT_CONVERSION_H

#include <iconv.h>

#include <cstddef>
#include <string>

namespace zef {

class TextConverter {
 public:
  TextConverter(const std::string& from, const std::string& to);
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  // False when iconv knows no such conversion.
  bool IsOpen() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the NUL-terminated text into buffer (at most size bytes,
  // terminator included). False, with an empty buffer, when a character
  // cannot be converted or the result does not fit.
  bool Convert(const char* text, char* buffer, size_t size);

 private:
  iconv_t descriptor_;
};

}  // namespace zef

#endif
