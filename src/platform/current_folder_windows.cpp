#include <windows.h>

#include "platform/current_folder.h"
#include "platform/windows_path.h"

namespace zef {

bool ReadCurrentFolder(std::string& folder) {
  wchar_t wide[kCurrentFolderBufferSize];
  const DWORD wideLength = GetCurrentDirectoryW(kCurrentFolderBufferSize, wide);
  if (wideLength == 0 || wideLength >= kCurrentFolderBufferSize) return false;
  std::string buffer;
  if (!NarrowName(wide, buffer) || buffer.size() >= kCurrentFolderBufferSize) return false;
  const size_t length = buffer.size();
  // A drive ("C:\...") or a server share ("\\srv\share\..."); Windows
  // paths keep their '\' as they are.
  const bool drive = length >= 2 && buffer[1] == ':';
  const bool share = length >= 2 && buffer[0] == '\\' && buffer[1] == '\\';
  if (!drive && !share) return false;
  folder = buffer;
  return true;
}

}  // namespace zef
