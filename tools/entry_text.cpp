#include "entry_text.h"

#include <cstdio>

namespace zef::tool {

std::string DisplayName(const char* name, size_t length) {
  std::string shown;
  shown.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) {
      shown += '^';
      shown += c == 0x7F ? '?' : static_cast<char>(c + '@');
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

std::string DisplayName(const std::string& name) { return DisplayName(name.data(), name.size()); }

std::string DateText(unsigned year, unsigned month, unsigned day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
  return text;
}

std::string TimeText(unsigned hour, unsigned minute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u", hour, minute);
  return text;
}

std::string ModeText(uint32_t mode) {
  std::string text(10, '-');
  switch (mode & 0170000) {
    case 0040000:
      text[0] = 'd';
      break;
    case 0120000:
      text[0] = 'l';
      break;
    case 0100000:
    case 0:
      break;
    default:
      text[0] = '?';
  }
  static const char kLetters[] = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit) {
    if (mode & (0400u >> bit)) text[static_cast<size_t>(bit) + 1] = kLetters[bit];
  }
  if ((mode & 01000) != 0) text[9] = (mode & 01) != 0 ? 't' : 'T';
  return text;
}

}  // namespace zef::tool
