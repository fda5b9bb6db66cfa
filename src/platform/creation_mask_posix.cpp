#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/creation_mask.h"

namespace zef {

uint32_t FileCreationMask() {
  // Setting the mask to read it would let a file made on another thread of
  // the host in between be made without one: the kernel tells it instead.
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return mask & 0777;
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<uint32_t>(mask) & 0777;
}

}  // namespace zef
