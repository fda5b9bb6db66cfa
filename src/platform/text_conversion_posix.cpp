#include "platform/text_conversion.h"

#include <iconv.h>

#include <cerrno>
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

bool TextConverter::ConvertAll(const std::string& text, std::string& out) {
  out.clear();
  if (!IsOpen()) return false;
  const iconv_t descriptor = static_cast<iconv_t>(descriptor_);
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  bool complete = true;
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  bool flushed = false;
  while (!flushed) {
    char buffer[256];
    char* next = buffer;
    size_t room = sizeof buffer;
    // With the input used up, one more call ends a stateful encoding's
    // shift sequence.
    const bool flushing = inLeft == 0;
    const size_t result = flushing ? iconv(descriptor, nullptr, nullptr, &next, &room)
                                   : iconv(descriptor, &in, &inLeft, &next, &room);
    const bool failed = result == static_cast<size_t>(-1);
    const int error = errno;
    out.append(buffer, static_cast<size_t>(next - buffer));
    if (failed && error == E2BIG) continue;
    if (flushing) {
      flushed = true;
      if (failed) complete = false;
    } else if (failed) {
      // A character without a form here: '?' for it, then on with the next
      // (a UTF-8 lead byte and its continuation bytes).
      complete = false;
      out += '?';
      do {
        ++in;
        --inLeft;
      } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
  }
  return complete;
}

}  // namespace zef
