/*
 * Fetches the Windows text for an error code, reading the thread's last error before the lookup
 * can overwrite it.
 */
#include "platform/pv_error.h"
#include "platform/windows_error.h"

namespace zef {

std::string pvGetWinErrorMessage(uint32_t code) {
  const int savedErrno = errno;
  const DWORD number = code == kPvLastError ? GetLastError() : static_cast<DWORD>(code);
  std::string text = WindowsErrorText(number);
  SetLastError(number);
  errno = savedErrno;
  return text;
}

}  // namespace zef
