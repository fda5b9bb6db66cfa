// The file-name boundary: library paths use '\' (and accept '/'); every
// path handed to the operating system goes through NativePath first.
#ifndef ZEF_PLATFORM_NATIVE_PATH_H
#define ZEF_PLATFORM_NATIVE_PATH_H

#include <string>

namespace zef {

// Each '\' becomes '/', except a 0x5C that is the trail byte of a
// double-byte character of the current code page.
std::string NativePath(const char* path);

}  // namespace zef

#endif
