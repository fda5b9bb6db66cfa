// Conversion of text between character sets, owned as one object: iconv
// on Linux, the code-page conversions through UTF-16 on Windows.
#ifndef ZEF_PLATFORM_TEXT_CONVERSION_H
#define ZEF_PLATFORM_TEXT_CONVERSION_H

#include <cstddef>
#include <string>

namespace zef {

class TextConverter {
 public:
  TextConverter(const std::string& from, const std::string& to);
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  // False when the system knows no such conversion.
  bool IsOpen() const;

  // Converts the NUL-terminated text into buffer (at most size bytes,
  // terminator included). False, with an empty buffer, when a character
  // cannot be converted or the result does not fit.
  bool Convert(const char* text, char* buffer, size_t size);

  // Converts all of text, which may hold zero bytes, into out. False when a
  // character cannot be converted; out then has '?' in its place.
  bool ConvertAll(const std::string& text, std::string& out);

 private:
  void* descriptor_ = nullptr;  // the iconv descriptor
  unsigned fromCodePage_ = 0;   // the Windows code pages; 0 for none
  unsigned toCodePage_ = 0;
};

// Converts UTF-8 text (valid UTF-8, which the caller has checked) to the
// process's character set (CodePageCharset). False when a character has no
// form there; out then holds the rest of the text with '?' for each such
// character, fit for a message.
bool Utf8ToCodePage(const std::string& utf8, std::string& out);

}  // namespace zef

#endif
