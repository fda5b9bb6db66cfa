// The process's current folder in the library's own path form.
#ifndef ZEF_PLATFORM_CURRENT_FOLDER_H
#define ZEF_PLATFORM_CURRENT_FOLDER_H

#include <cstddef>
#include <string>

namespace zef {

// Folders longer than this (terminating NUL included) cannot be read.
constexpr size_t kCurrentFolderBufferSize = 2050;

// Sets folder to the current folder with '\' between its components
// ("/home/u" reads "\home\u"); false, folder untouched, when it cannot be
// read (too long for the buffer, removed, not accessible).
bool ReadCurrentFolder(std::string& folder);

}  // namespace zef

#endif
