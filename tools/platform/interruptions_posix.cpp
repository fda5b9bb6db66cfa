/*
 * Takes SIGINT, SIGTERM and SIGHUP on a waiting thread instead of in a signal handler, and removes
 * working files from folders. Both removals go through the folder of the path and then, where
 * realpath leads to another, through that one; one picks files by a prefix, the other by the
 * process id in the name.
 */
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/interruptions.h"
#include "platform/working_file.h"

namespace zef {
namespace {

sigset_t InterruptionSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The slash is kept so that "/b" gives "/" and not an empty folder; a bare "b" gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

void RemoveFromFolder(const std::string& folder, const std::string& prefix) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  const int fd = dirfd(listing);
  while (const dirent* item = readdir(listing)) {
    if (std::string(item->d_name).compare(0, prefix.size(), prefix) == 0) {
      unlinkat(fd, item->d_name, 0);
    }
  }
  closedir(listing);
}

// Only a process that is gone for certain: one that is there but not
// ours to signal still runs.
bool ProcessIsGone(long processId) {
  // Signal 0 is not delivered, it only asks whether the process exists. An id of 0 or below would
  // address process groups, so it never counts as gone.
  return processId > 0 && kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH;
}

// folder is what gets opened, shownFolder what stands before the names in removed: for a bare file
// name they are "." and "".
void RemoveStaleFromFolder(const std::string& folder, const std::string& shownFolder,
                           std::vector<std::string>& removed) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  const int fd = dirfd(listing);
  while (const dirent* item = readdir(listing)) {
    long processId = 0;
    if (!WorkingFileProcessId(item->d_name, processId) || processId == getpid() ||
        !ProcessIsGone(processId))
      continue;
    struct stat info {};
    // The entry itself is examined, not what a link leads to: links and folders with a fitting
    // name stay.
    if (fstatat(fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;
    if (unlinkat(fd, item->d_name, 0) == 0) removed.push_back(shownFolder + item->d_name);
  }
  closedir(listing);
}

}  // namespace

void HandleInterruptions(std::function<void(int)> report) {
  // Blocked here, before any other thread exists, so that every thread
  // started later inherits the mask and only the waiting one takes them.
  const sigset_t set = InterruptionSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, report = std::move(report)] {
    int number = 0;
    if (sigwait(&set, &number) != 0) return;
    report(number);
    // Ends the process without exit handlers or a flush of stdio buffers, since other threads may
    // still be running; SIGINT gives 130.
    _exit(128 + number);
  }).detach();
}

const char* InterruptionName(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

long CurrentProcessId() { return static_cast<long>(getpid()); }

void RemoveFilesBeside(const std::string& path, const std::string& prefix) {
  RemoveFromFolder(FolderOf(path), prefix);
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) {
    const std::string behind = FolderOf(resolved);
    // The folders are compared as text, so a relative path differs from realpath's absolute one
    // and the same folder may be gone through twice, which does no harm.
    if (behind != FolderOf(path)) RemoveFromFolder(behind, prefix);
  }
}

std::vector<std::string> RemoveStaleWorkingFiles(const std::string& path) {
  std::vector<std::string> removed;
  const size_t slash = path.rfind('/');
  const std::string shown = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  RemoveStaleFromFolder(FolderOf(path), shown, removed);
  char resolved[PATH_MAX];
  // Fails when path does not exist yet; then only the folder in its text is searched.
  if (realpath(path.c_str(), resolved) != nullptr) {
    const std::string behind = FolderOf(resolved);
    if (behind != FolderOf(path)) RemoveStaleFromFolder(behind, behind, removed);
  }
  return removed;
}

}  // namespace zef
