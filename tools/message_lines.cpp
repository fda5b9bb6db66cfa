/*
 * Turns message texts into single lines by looking at bytes alone, each function returning a new
 * string and leaving its argument untouched.
 */
#include "message_lines.h"

#include <cctype>

namespace zef::tool {

std::string OneLine(const std::string& text) {
  std::string line;
  bool pendingSpace = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      pendingSpace = true;
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
      while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) ++i;
      continue;
    }
    // The space waits for the next kept byte: "a \r\n\r\n b" becomes "a b", and a break at either
    // end adds none.
    if (pendingSpace && !line.empty()) line += ' ';
    pendingSpace = false;
    line += c;
  }
  const size_t first = line.find_first_not_of(" \t");
  const size_t last = line.find_last_not_of(" \t");
  return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

std::string SpacedAfterNumber(const std::string& line) {
  size_t digits = line.compare(0, 1, "-") == 0 ? 1 : 0;
  const size_t start = digits;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  // Without digits, with nothing after them or with a space already there, the line stays;
  // "-102with" is cut at 4 into "-102 with".
  if (digits == start || digits >= line.size() || line[digits] == ' ') return line;
  return line.substr(0, digits) + " " + line.substr(digits);
}

bool IsLoneError(const std::string& line) {
  return line == "Error" || line == "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC" ||
         line == "\x83\x47\x83\x89\x81\x5B";
}

}  // namespace zef::tool
