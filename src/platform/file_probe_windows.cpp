/*
 * Tells whether a path can be read by testing for a folder first and then opening it.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_probe.h"

namespace zef {

FileProbe ProbeFileForReading(const char* path, int* systemError) {
  *systemError = 0;
  // fopen fails on a folder here, which would otherwise be reported as kNotReadable.
  struct _stat64 info;
  if (_stat64(path, &info) == 0 && (info.st_mode & _S_IFDIR) != 0) {
    *systemError = EISDIR;
    return FileProbe::kFolder;
  }
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    *systemError = errno;
    return errno == ENOENT ? FileProbe::kMissing : FileProbe::kNotReadable;
  }
  std::fclose(file);
  return FileProbe::kReadable;
}

}  // namespace zef
