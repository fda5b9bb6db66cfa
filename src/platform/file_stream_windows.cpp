#include "platform/file_stream.h"
#include "platform/windows_path.h"

namespace zef {

// By the UTF-16 name: the narrow open stops at MAX_PATH characters.
bool OpenInputStream(std::ifstream& stream, const std::string& nativePath) {
  stream.open(WidePath(nativePath).c_str(), std::ios::in | std::ios::binary);
  return stream.is_open();
}

}  // namespace zef
