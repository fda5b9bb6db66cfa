// Running a piece of a test as a user without privileges, so that
// permission bits apply to it.
#ifndef ZEF_TESTS_SUPPORT_UNPRIVILEGED_H
#define ZEF_TESTS_SUPPORT_UNPRIVILEGED_H

#include <functional>
#include <string>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zef::test {

// Runs body in a child process that, when this one is the superuser, has
// first become uid and gid 65534, so that permission bits apply to it; the
// child's folder access is the caller's concern. Returns what body
// returned, or "skip" when the child could not give up its privileges
// (always on Windows, which has no such users).
inline std::string RunUnprivileged(const std::function<std::string()>& body) {
#ifdef _WIN32
  static_cast<void>(body);
  return "skip";
#else
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const bool dropped =
        geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
    const std::string report = dropped ? body() : "skip";
    ssize_t written = write(fds[1], report.data(), report.size());
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  close(fds[0]);
  int waitStatus = 0;
  if (child < 0 || waitpid(child, &waitStatus, 0) != child || !WIFEXITED(waitStatus) ||
      WEXITSTATUS(waitStatus) != 0) {
    return "child failed: " + report;
  }
  return report;
#endif
}

}  // namespace zef::test

#endif
