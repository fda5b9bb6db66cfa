/*
 * Asks the Windows console about the standard handles and sets its output code page for the life
 * of the process. GetConsoleMode succeeds only for a console, so a file or a pipe counts as no
 * terminal. The code page found before the switch is kept in one variable, which the exit handler
 * reads to put it back.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host_process.h"
#include "platform/windows_error.h"
#include "platform/windows_path.h"

namespace zef {

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE;
}

bool StandardInputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
}

int StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) == FALSE) return 80;
  // Right is the last visible column, hence the 1: a window from 0 to 119 has 120.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

bool LocalTimeFields(std::time_t seconds, std::tm& fields) {
  return localtime_s(&fields, &seconds) == 0;
}

namespace {

UINT console_code_page_before = 0;

void RestoreConsoleCodePage() { SetConsoleOutputCP(console_code_page_before); }

}  // namespace

void ShowProcessCodePageOnConsole() {
  const UINT process = GetACP();
  const UINT console = GetConsoleOutputCP();
  DWORD mode = 0;
  const bool onConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE ||
                         GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
  if (!onConsole || console == 0 || console == process) return;
  if (!SetConsoleOutputCP(process)) return;
  // Kept and registered only once the switch has succeeded, so the handler does not run with the
  // initial 0.
  console_code_page_before = console;
  std::atexit(RestoreConsoleCodePage);
}

// In text mode the C runtime would write each '\n' as "\r\n".
void SetStandardOutputBinary() { _setmode(_fileno(stdout), _O_BINARY); }

void LetWritesToClosedPipesFail() {}

bool ChangeCurrentFolder(const std::string& path, std::string& reason) {
  if (SetCurrentDirectoryW(WidePath(path).c_str())) return true;
  reason = WindowsErrorText(GetLastError());
  return false;
}

}  // namespace zef
