#include "platform/native_path.h"

namespace zef {

// Windows takes the library's paths as they are, '\' and '/' alike.
std::string NativePath(const char* path) { return std::string(path != nullptr ? path : ""); }

}  // namespace zef
