// Windows error codes in the forms the rest of the library reads: the C
// runtime's error numbers, and the system's own text. Included by the
// Windows bodies only, after <windows.h>.
#ifndef ZEF_PLATFORM_WINDOWS_ERROR_H
#define ZEF_PLATFORM_WINDOWS_ERROR_H

#include <windows.h>

#include <cerrno>
#include <string>

namespace zef {

inline int ErrnoOfWindowsError(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_BAD_DEV_TYPE:  // what Wine answers for a server that is not there
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

// Sets errno from the thread's last error and leaves that error as it was.
inline void SetErrnoFromLastError() {
  const DWORD code = GetLastError();
  errno = ErrnoOfWindowsError(code);
  SetLastError(code);
}

// FormatMessageA's text for code, without the line break the system puts
// at its end; "Error <code>" when the system has none.
inline std::string WindowsErrorText(DWORD code) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' ' || text[length - 1] == '.'))
    --length;
  if (length == 0) return "Error " + std::to_string(code);
  return std::string(text, length);
}

}  // namespace zef

#endif
