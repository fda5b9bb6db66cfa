#include <windows.h>

#include "platform/current_folder.h"

namespace zef {

bool ReadCurrentFolder(std::string& folder) {
  char buffer[kCurrentFolderBufferSize];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return false;
  // A drive ("C:\...") or a server share ("\\srv\share\..."); Windows
  // paths keep their '\' as they are.
  const bool drive = length >= 2 && buffer[1] == ':';
  const bool share = length >= 2 && buffer[0] == '\\' && buffer[1] == '\\';
  if (!drive && !share) return false;
  folder.assign(buffer, length);
  return true;
}

}  // namespace zef
