/*
 * Answers a command-line host's questions about its terminals, local time and current folder with
 * direct POSIX calls.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/host_process.h"

namespace zef {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

int StandardErrorColumns() {
  struct winsize size;
  // A terminal may report 0 columns when its size was never set; that counts as unknown, so
  // callers get a width above zero.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

bool LocalTimeFields(std::time_t seconds, std::tm& fields) {
  return ::localtime_r(&seconds, &fields) != nullptr;
}

void ShowProcessCodePageOnConsole() {}

void SetStandardOutputBinary() {}

void LetWritesToClosedPipesFail() { std::signal(SIGPIPE, SIG_IGN); }

bool ChangeCurrentFolder(const std::string& path, std::string& reason) {
  if (::chdir(path.c_str()) == 0) return true;
  // Read straight after chdir, before another call can change errno.
  reason = std::strerror(errno);
  return false;
}

}  // namespace zef
