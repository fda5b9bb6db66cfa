#include "platform/native_path.h"

#include <algorithm>

#include "platform/code_page.h"

namespace zef {

std::string NativePath(const char* path) {
  std::string native(path != nullptr ? path : "");
  const int code_page = CurrentCodePage();
  // Without lead bytes every backslash is one: replaced in one pass.
  if (code_page == 0) {
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
  }
  for (size_t i = 0; i < native.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(native[i]);
    if (IsLeadByteInCodePage(code_page, byte)) {
      if (i + 1 < native.size()) ++i;  // keep the trail byte whatever it is
      continue;
    }
    if (byte == '\\') native[i] = '/';
  }
  return native;
}

}  // namespace zef
