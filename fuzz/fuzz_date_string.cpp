// Date strings: any text, read as a ctime() date.
#include <cstdint>
#include <string>

#include "zefarchiver/utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)DateStringToSeconds(text.c_str());
  return 0;
}
