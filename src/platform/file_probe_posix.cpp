/*
 * Opens a path for reading to learn whether that works, then sorts a failure by errno into
 * missing, folder or not readable.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_probe.h"

namespace zef {

FileProbe ProbeFileForReading(const char* path, int* systemError) {
  *systemError = 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *systemError = errno;
    // ENOTDIR means a parent in the path is no folder, as in a.txt/b, so nothing can exist there.
    if (errno == ENOENT || errno == ENOTDIR) return FileProbe::kMissing;
    if (errno == EISDIR) return FileProbe::kFolder;
    return FileProbe::kNotReadable;
  }
  // A folder opens for reading here; it is still no file.
  struct stat info;
  const bool isFolder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  close(fd);
  if (isFolder) {
    *systemError = EISDIR;
    return FileProbe::kFolder;
  }
  return FileProbe::kReadable;
}

}  // namespace zef
