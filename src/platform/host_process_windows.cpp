/*
 * Queries the console behind standard error, switches standard output to binary, and changes,
 * makes and removes folders. Failures come back as return values: false, 80 columns or an empty
 * string, while RemoveFolderTree reports nothing. The only state kept between calls is the counter
 * in MakePrivateFolder.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/host_process.h"
#include "platform/windows_error.h"

namespace zef {

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so output redirected to a file or pipe gives
  // false.
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

int StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) == FALSE) return 80;
  // Both window edges are inclusive: Left 0 and Right 119 make 120 columns.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

void SetStandardOutputBinary() { _setmode(_fileno(stdout), _O_BINARY); }

bool ChangeCurrentFolder(const std::string& path, std::string& reason) {
  if (SetCurrentDirectoryA(path.c_str())) return true;
  reason = WindowsErrorText(GetLastError());
  return false;
}

std::string MakePrivateFolder(const char* prefix) {
  char base[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof base, base);
  // When the buffer is too small, GetTempPathA returns the size it needs and base holds no path.
  if (length == 0 || length >= sizeof base) return std::string();
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = std::string(base, length) + prefix +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++counter);
    if (CreateDirectoryA(path.c_str(), nullptr)) return path;
    // Only a taken name is worth another try with the next counter value; other errors would just
    // repeat.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return std::string();
}

void RemoveFolderTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      // A link to a folder is removed as a folder of its own, never entered.
      const DWORD attributes = found.dwFileAttributes;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        RemoveFolderTree(child);
      } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveDirectoryA(child.c_str());
      } else {
        // DeleteFileA refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Only an empty folder can be removed, so this follows the children and the closing of the
  // search.
  RemoveDirectoryA(path.c_str());
}

}  // namespace zef
