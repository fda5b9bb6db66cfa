#include "platform/current_folder.h"

#include <unistd.h>

namespace zef {

bool ReadCurrentFolder(std::string& folder) {
  char buffer[kCurrentFolderBufferSize];
  // Linux may answer "(unreachable)/..." for a folder outside the root;
  // only an absolute path counts.
  if (::getcwd(buffer, sizeof buffer) == nullptr || buffer[0] != '/') return false;
  folder = buffer;
  for (char& byte : folder) {
    if (byte == '/') byte = '\\';
  }
  return true;
}

}  // namespace zef
