/*
 * Sorts out folders by their attributes, then lets a trial open decide between readable, missing
 * and unreadable.
 */
#include <cerrno>
#include <cstdio>

#include "platform/file_probe.h"
#include "platform/windows_path.h"

namespace zef {

FileProbe ProbeFileForReading(const char* path, int* systemError) {
  *systemError = 0;
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // This comes before the open, which would fail on a folder with EACCES, not EISDIR.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *systemError = EISDIR;
    return FileProbe::kFolder;
  }
  FILE* file = _wfopen(wide.c_str(), L"rb");
  if (file == nullptr) {
    *systemError = errno;
    return errno == ENOENT ? FileProbe::kMissing : FileProbe::kNotReadable;
  }
  std::fclose(file);
  return FileProbe::kReadable;
}

}  // namespace zef
