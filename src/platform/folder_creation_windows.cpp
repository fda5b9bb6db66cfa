/*
 * Looks for the name and creates it only when the lookup failed with ENOENT; other failures go
 * back as -1 with errno set.
 */
#include "platform/folder_creation.h"
#include "platform/windows_error.h"

namespace zef {

int TestOrCreateFolder(const char* nativePath) {
  errno = 0;
  if (GetFileAttributesA(nativePath) != INVALID_FILE_ATTRIBUTES) return 0;
  SetErrnoFromLastError();
  if (errno != ENOENT) return -1;
  if (CreateDirectoryA(nativePath, nullptr)) {
    errno = 0;
    return 0;
  }
  SetErrnoFromLastError();
  return -1;
}

}  // namespace zef
