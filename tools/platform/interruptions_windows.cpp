#include <windows.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/code_page_path.h"
#include "platform/interruptions.h"
#include "platform/windows_path.h"
#include "platform/working_file.h"

namespace zef {
namespace {

std::function<void(int)>* handler = nullptr;

// The numbers of the Linux signals that mean the same.
int NumberOfEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return 2;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return 1;
    default:
      return 15;
  }
}

// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int number = NumberOfEvent(event);
  if (handler != nullptr) (*handler)(number);
  ExitProcess(static_cast<UINT>(128 + number));
  return TRUE;
}

std::string FolderOf(const std::string& path) {
  // A '\' may be the second byte of a character: the code page decides.
  const size_t start = LastComponentStart(path);
  return start == 0 ? std::string(".\\") : path.substr(0, start);
}

}  // namespace

void HandleInterruptions(std::function<void(int)> report) {
  handler = new std::function<void(int)>(std::move(report));
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

const char* InterruptionName(int number) {
  switch (number) {
    case 2:
      return "SIGINT";
    case 15:
      return "SIGTERM";
    case 1:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

// Windows has no links in the way of a working file's folder worth
// following here: the folder of path is the one.
void RemoveFilesBeside(const std::string& path, const std::string& prefix) {
  const std::string folder = FolderOf(path);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(WidePath(folder + prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name;
    if (NarrowName(found.cFileName, name)) DeleteFileW(WidePath(folder + name).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

namespace {

// Only a process that is gone for certain: one that cannot be looked at
// for another reason still runs.
bool ProcessIsGone(long processId) {
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool gone = GetExitCodeProcess(process, &code) != FALSE && code != STILL_ACTIVE;
  CloseHandle(process);
  return gone;
}

}  // namespace

std::vector<std::string> RemoveStaleWorkingFiles(const std::string& path) {
  std::vector<std::string> removed;
  const std::string folder = FolderOf(path);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(WidePath(folder + ".zef-*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return removed;
  do {
    long processId = 0;
    std::string name;
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !NarrowName(found.cFileName, name) || !WorkingFileProcessId(name, processId) ||
        processId == static_cast<long>(GetCurrentProcessId()) || !ProcessIsGone(processId))
      continue;
    const std::string stale = folder + name;
    if (DeleteFileW(WidePath(stale).c_str())) removed.push_back(stale);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return removed;
}

}  // namespace zef
