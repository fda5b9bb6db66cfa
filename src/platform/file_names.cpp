#include "platform/file_names.h"

#include <cstring>

#include "platform/ascii_case.h"
#include "platform/code_page.h"
#include "platform/code_page_path.h"

namespace zef {
namespace {

bool IsForbiddenByte(unsigned char byte) {
  return byte < 0x20 || std::strchr("<>:\"|?*", byte) != nullptr;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, without regard to case.
bool IsDeviceName(const std::string& base) {
  std::string upper;
  for (const char c : base) upper += ToUpperAscii(c);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 &&
         (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
         upper[3] <= '9';
}

}  // namespace

bool IsNameWindowsRefuses(const std::string& component) {
  if (component.empty() || component == "." || component == "..") return false;
  const int codePage = CurrentCodePage();
  const char* const end = component.data() + component.size();
  size_t last = 0;
  size_t firstDot = std::string::npos;
  for (size_t at = 0; at < component.size();) {
    const size_t length = CharacterLengthInCodePage(codePage, component.data() + at, end);
    if (length == 1) {
      const auto byte = static_cast<unsigned char>(component[at]);
      if (IsForbiddenByte(byte)) return true;
      if (byte == '.' && firstDot == std::string::npos) firstDot = at;
    }
    last = at;
    at += length;
  }
  if (last + 1 == component.size() && (component[last] == '.' || component[last] == ' ')) {
    return true;
  }
  // The device is chosen by the part before the first dot, blanks at its
  // end left out: "nul.txt" and "nul .txt" are both the device.
  std::string base = component.substr(0, firstDot);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return IsDeviceName(base);
}

bool PathHoldsNameWindowsRefuses(const std::string& path) {
  for (size_t start = 0; start <= path.size();) {
    size_t end = NextSeparator(path, start);
    if (end == std::string::npos) end = path.size();
    if (IsNameWindowsRefuses(path.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace zef
