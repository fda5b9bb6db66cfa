/*
 * Turns the fields of an entry into text for a listing. Names go through one appender and dates
 * and times through another; both add to the end of the caller's string without clearing it, so a
 * row can grow in one buffer. Modes are written over a fixed line of ten dashes.
 */
#include "entry_text.h"

namespace zef::tool {

void AppendDisplayName(std::string& text, const char* name, size_t length) {
  // Runs of plain bytes are copied whole: most names have no control byte.
  size_t plainFrom = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x20 && c != 0x7F) continue;
    text.append(name + plainFrom, i - plainFrom);
    text += '^';
    // Adding '@' (0x40) turns 0x01 into 'A' and 0x1B into '['; 0x7F would leave ASCII that way, so
    // it gets '?'.
    text += c == 0x7F ? '?' : static_cast<char>(c + '@');
    plainFrom = i + 1;
  }
  text.append(name + plainFrom, length - plainFrom);
}

std::string DisplayName(const char* name, size_t length) {
  std::string shown;
  shown.reserve(length);
  AppendDisplayName(shown, name, length);
  return shown;
}

std::string DisplayName(const std::string& name) { return DisplayName(name.data(), name.size()); }

void AppendNumber(std::string& text, uint64_t value, size_t width, char fill) {
  // Filled from the end; the largest uint64_t has exactly 20 digits, and no terminator is stored.
  char digits[20];
  char* first = digits + sizeof digits;
  // The body runs once even for zero, which gives "0".
  do {
    *--first = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  const size_t count = static_cast<size_t>(digits + sizeof digits - first);
  // A value longer than width is written whole, never cut.
  if (width > count) text.append(width - count, fill);
  text.append(first, count);
}

std::string DateText(unsigned year, unsigned month, unsigned day) {
  std::string text;
  AppendNumber(text, year, 4, '0');
  text += '-';
  AppendNumber(text, month, 2, '0');
  text += '-';
  AppendNumber(text, day, 2, '0');
  return text;
}

std::string TimeText(unsigned hour, unsigned minute) {
  std::string text;
  AppendNumber(text, hour, 2, '0');
  text += ':';
  AppendNumber(text, minute, 2, '0');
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
    // A mode without type bits is shown like a regular file.
    case 0100000:
    case 0:
      break;
    default:
      text[0] = '?';
  }
  static const char kLetters[] = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit) {
    // 0644 sets bits 0, 1, 3 and 6: "-rw-r--r--".
    if (mode & (0400u >> bit)) text[static_cast<size_t>(bit) + 1] = kLetters[bit];
  }
  // The sticky bit shares the last place with others' x, so 01777 ends in 't' and 01776 in 'T'.
  if ((mode & 01000) != 0) text[9] = (mode & 01) != 0 ? 't' : 'T';
  return text;
}

}  // namespace zef::tool
