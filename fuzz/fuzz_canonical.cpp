// Canonicalization of any path under each code page. Input: one byte for
// the code page, then the path.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "zefarchiver/utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const zef::fuzz::CodePageChoice codePage(data[0]);
  const std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
  (void)zefMakePathCanonical(path);
  return 0;
}
