/*
 * Looks a path up by its attributes and creates one folder level only when the lookup fails with
 * ENOENT.
 */
#include "platform/folder_creation.h"
#include "platform/windows_error.h"
#include "platform/windows_path.h"

namespace zef {

int TestOrCreateFolder(const char* nativePath) {
  errno = 0;
  const std::wstring path = WidePath(nativePath);
  // A plain file of that name also gives 0.
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
  SetErrnoFromLastError();
  if (errno != ENOENT) return -1;
  if (CreateDirectoryW(path.c_str(), nullptr)) {
    errno = 0;
    return 0;
  }
  SetErrnoFromLastError();
  return -1;
}

}  // namespace zef
