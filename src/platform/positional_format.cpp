/*
 * Formats translated texts in two steps: ReadConversions takes the argument types from a printf
 * text, and FormatPositional uses those letters to read the arguments and fill the placeholders.
 * Output that does not fit the buffer is cut off.
 */
#include "platform/positional_format.h"

#include <cstdio>
#include <cstring>

namespace zef {
namespace {

struct Argument {
  const char* text = nullptr;
  int number = 0;
};

// Appends bytes to a buffer of fixed size, always leaving room for the
// terminator.
class BoundedWriter {
 public:
  BoundedWriter(char* buffer, size_t size) : buffer_(buffer), size_(size) {}
  void Put(const char* text, size_t length) {
    // One byte is held back for Finish: a size of 4 takes three characters. A size of 0 takes
    // none, and Finish then leaves the buffer untouched.
    for (size_t i = 0; i < length && used_ + 1 < size_; ++i) buffer_[used_++] = text[i];
  }
  void Put(char c) { Put(&c, 1); }
  size_t Finish() {
    if (size_ > 0) buffer_[used_] = '\0';
    return used_;
  }

 private:
  char* buffer_;
  size_t size_;
  size_t used_ = 0;
};

}  // namespace

bool ReadConversions(const char* printfText, char* kinds, size_t* count) {
  *count = 0;
  for (const char* p = printfText; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    // A '%' at the end of the text puts p on the terminator, which is refused here before the loop
    // could step past it. Widths such as %5d are refused too.
    if ((*p != 's' && *p != 'd') || *count == kMaxMessageArguments) return false;
    kinds[(*count)++] = *p;
  }
  return true;
}

int FormatPositional(char* buffer, size_t size, const char* text, const char* kinds, size_t count,
                     va_list args) {
  Argument arguments[kMaxMessageArguments];
  // A va_list can only be read in order and by the right types, while placeholders may come in any
  // order or repeat, so the arguments are all fetched before any text is written.
  for (size_t i = 0; i < count && i < kMaxMessageArguments; ++i) {
    if (kinds[i] == 's')
      arguments[i].text = va_arg(args, const char*);
    else
      arguments[i].number = va_arg(args, int);
  }

  BoundedWriter out(buffer, size);
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    const char next = p[1];
    if (next == '%') {
      out.Put('%');
      ++p;
      continue;
    }
    const size_t index = static_cast<size_t>(next - '1');
    // With a count of 2, "%2" gives index 1, while "%3" comes out unchanged: the '%' here and the
    // '3' in the next round.
    if (next < '1' || next > '9' || index >= count) {
      out.Put('%');
      continue;
    }
    ++p;
    if (kinds[index] == 's') {
      const char* value = arguments[index].text != nullptr ? arguments[index].text : "(null)";
      out.Put(value, std::strlen(value));
    } else {
      char digits[16];
      const int length = std::snprintf(digits, sizeof digits, "%d", arguments[index].number);
      out.Put(digits, static_cast<size_t>(length));
    }
  }
  return static_cast<int>(out.Finish());
}

}  // namespace zef
