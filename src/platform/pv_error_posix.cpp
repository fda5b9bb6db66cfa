#include "platform/pv_error.h"

#include <cerrno>
#include <cstring>

namespace zef {

std::string pvGetWinErrorMessage(uint32_t code) {
  const int saved = errno;
  const int number = code == kPvLastError ? saved : static_cast<int>(code);
  // strerror's buffer is only valid until the next call; copy it at once.
  std::string text = std::strerror(number);
  errno = saved;
  return text;
}

}  // namespace zef
