// Folder creation under a sandbox root. Input: one byte for the code page,
// then the path. Paths that name a place outside the root on purpose
// (absolute, or with a ".." the system would follow) are skipped, unless
// the library's own containment check accepts them; for every other path
// nothing may appear outside the root.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "paths/path_containment.h"
#include "paths/path_string.h"
#include "zefarchiver/utilities.h"

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\b' && c <= '\r'); }

// Whether the path names a place outside the current folder on purpose:
// it is absolute, or one of its components is "..". Components are cut at
// every '\' and '/' byte (the system cuts at '/' even where it is a trail
// byte) and trimmed of blanks, because the walk normalizes each prefix it
// builds, which trims the blanks after its last component (".. \x" tries
// "..", then "..\x").
bool LeavesRoot(const std::string& text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\\/", start);
    if (end == std::string::npos) end = text.size();
    if (end == 0) return true;
    size_t first = start;
    size_t last = end;
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    if (text.compare(first, last - first, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 512) return 0;
  zef::fuzz::Sandbox& sandbox = zef::fuzz::Sandbox::Get();
  const zef::fuzz::CodePageChoice codePage(data[0]);
  const std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string text = path.substr(0, path.find('\0'));
  const zef::PathString normalized(text.c_str());
  // Extraction trusts StaysBelowItsStart before it creates folders, so a
  // path it accepts is tried whatever this model says.
  if (LeavesRoot(normalized.str()) && !zef::StaysBelowItsStart(text)) return 0;
  (void)zefMakeDir(text.c_str());
  sandbox.CheckNothingOutside();
  sandbox.ClearEvery(256);
  return 0;
}
