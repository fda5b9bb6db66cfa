#include <sys/stat.h>

#include <cerrno>

#include "platform/folder_creation.h"

namespace zef {

// The folder is made with mode 0777; the umask applies.
int TestOrCreateFolder(const char* nativePath) {
  // This platform has no server names: "\\srv" reaches the system as
  // "//srv", which is "/srv" here, so a server path is answered as missing.
  if (nativePath[0] == '/' && nativePath[1] == '/') {
    errno = ENOENT;
    return -1;
  }
  struct stat info {};
  errno = 0;
  int result = ::stat(nativePath, &info);
  if (result != 0 && errno == ENOENT) result = ::mkdir(nativePath, 0777);
  return result;
}

}  // namespace zef
