#include "platform/working_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/signals_held_posix.h"

namespace zef {

namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kPermissionBits = 0777;
constexpr int kMaxLinkHops = 40;  // as the system allows when it opens a name

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Working files without a name (O_TMPFILE): the descriptor keeps the file,
// and the process reaches it as /proc/self/fd/N until it is linked under
// the archive's name. Killed or cut off before, the system frees it.
constexpr char kDescriptorFolder[] = "/proc/self/fd/";
constexpr int kMaxUnnamed = 16;
int unnamedDescriptors[kMaxUnnamed];  // descriptor + 1; 0 for a free place

int* UnnamedPlace(int fd) {
  for (int& place : unnamedDescriptors) {
    if (place == fd + 1) return &place;
  }
  return nullptr;
}

// The descriptor behind a working name made by CreateUnnamedFile, or -1.
int UnnamedDescriptor(const std::string& workingPath) {
  const size_t prefix = sizeof kDescriptorFolder - 1;
  if (workingPath.compare(0, prefix, kDescriptorFolder) != 0) return -1;
  char* end = nullptr;
  const long fd = std::strtol(workingPath.c_str() + prefix, &end, 10);
  if (end == workingPath.c_str() + prefix || *end != '\0' || fd < 0 || fd > INT_MAX) return -1;
  return UnnamedPlace(static_cast<int>(fd)) != nullptr ? static_cast<int>(fd) : -1;
}

void ForgetUnnamed(int fd) {
  if (int* place = UnnamedPlace(fd)) *place = 0;
  close(fd);
}

// An unnamed file in folder, reached through /proc; "" where the file
// system or the system has none.
std::string CreateUnnamedFile(const std::string& folder, const std::string& targetPath) {
#ifdef O_TMPFILE
  int* place = UnnamedPlace(-1);
  if (place == nullptr) return std::string();
  // Room first, so that nothing can fail once the descriptor is open.
  std::string path;
  path.reserve(sizeof kDescriptorFolder + 16);
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return std::string();
  char name[sizeof kDescriptorFolder + 16];
  std::snprintf(name, sizeof name, "%s%d", kDescriptorFolder, fd);
  path.assign(name);
  struct stat reached {};
  if (stat(path.c_str(), &reached) != 0) {
    close(fd);  // no /proc: the file could not be opened by name
    return std::string();
  }
  struct stat target {};
  if (stat(targetPath.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
    fchmod(fd, target.st_mode & kPermissionBits);
  }
  *place = fd + 1;
  return path;
#else
  (void)folder;
  (void)targetPath;
  return std::string();
#endif
}

// The data reaches the disk before the archive takes its name, so that
// after a power loss the name holds the old archive or the whole new one,
// never a short file.
bool FlushData(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool FlushNamedData(const std::string& path) {
  // Either way of opening serves: the file has the archive's permission
  // bits, which may allow only one of them.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = FlushData(fd);
  const int reason = errno;
  close(fd);
  errno = reason;
  return flushed;
}

// And the folder after the name changed, so that the new name lasts too.
// Its failure is no reason to give up an archive already in place.
void FlushFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)FlushData(fd);
  close(fd);
}

// Signals wait while the finished archive takes its name, so that an
// interruption never leaves a second name behind.
bool LinkUnnamed(const std::string& workingPath, const std::string& targetPath) {
  SignalsHeld held;
  if (linkat(AT_FDCWD, workingPath.c_str(), AT_FDCWD, targetPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno != EEXIST) return false;
  // A file is there: a name of our own first, then renamed over it.
  char name[64];
  std::snprintf(name, sizeof name, ".zef-%ld-link.tmp", static_cast<long>(getpid()));
  const std::string linkPath = FolderOf(targetPath) + name;
  unlink(linkPath.c_str());
  if (linkat(AT_FDCWD, workingPath.c_str(), AT_FDCWD, linkPath.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return false;
  if (std::rename(linkPath.c_str(), targetPath.c_str()) == 0) return true;
  unlink(linkPath.c_str());
  return false;
}

}  // namespace

std::string FollowLinks(const std::string& path) {
  // Link by link, as opening the name would; a link that leads nowhere
  // gives the name it leads to, which the archive then creates.
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return path;
    const std::string next(target, static_cast<size_t>(length));
    const std::string followed = next[0] == '/' ? next : FolderOf(current) + next;
    // A link to one of the process's descriptors (/dev/stdout,
    // /proc/self/fd/1) names a pipe or a socket by no path ("pipe:[123]"):
    // the link itself leads there, the name it gives does not.
    struct stat reached {};
    if (lstat(followed.c_str(), &status) != 0 && stat(current.c_str(), &reached) == 0)
      return current;
    current = followed;
  }
  return path;
}

TargetState ExamineTarget(const std::string& targetPath) {
  struct stat status {};
  if (stat(targetPath.c_str(), &status) != 0) return TargetState::Absent;
  if (S_ISDIR(status.st_mode)) return TargetState::Refused;
  // Creating the archive in place would have needed write access to the
  // file; the rename must not bypass that.
  if (faccessat(AT_FDCWD, targetPath.c_str(), W_OK, AT_EACCESS) != 0) return TargetState::Refused;
  return S_ISREG(status.st_mode) ? TargetState::Replaceable : TargetState::Special;
}

std::string CreateWorkingFile(const std::string& targetPath) {
  // A short name of its own, so that a long target name cannot push it
  // past the file-name limit.
  static unsigned counter = 0;
  const std::string folder = FolderOf(targetPath);
  std::string unnamed = CreateUnnamedFile(folder, targetPath);
  if (!unnamed.empty()) return unnamed;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".zef-%ld-%u.tmp", static_cast<long>(getpid()), ++counter);
    // Not const: the name is moved out, so that no allocation can fail
    // between making the file and handing its name over.
    std::string path = folder + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::string();
    }
    struct stat target {};
    if (stat(targetPath.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
      fchmod(fd, target.st_mode & kPermissionBits);
    }
    close(fd);
    return path;
  }
  return std::string();
}

bool CommitWorkingFile(const std::string& workingPath, const std::string& targetPath) {
  if (workingPath == targetPath) return true;
  const int fd = UnnamedDescriptor(workingPath);
  if (fd < 0) {
    if (!FlushNamedData(workingPath) || std::rename(workingPath.c_str(), targetPath.c_str()) != 0)
      return false;
    FlushFolderOf(targetPath);
    return true;
  }
  const bool linked = FlushData(fd) && LinkUnnamed(workingPath, targetPath);
  const int reason = errno;
  ForgetUnnamed(fd);
  if (linked) FlushFolderOf(targetPath);
  errno = reason;
  return linked;
}

bool RemoveWorkingFile(const std::string& workingPath) {
  const int fd = UnnamedDescriptor(workingPath);
  if (fd < 0) return std::remove(workingPath.c_str()) == 0;
  ForgetUnnamed(fd);
  return true;
}

void EmptyWorkingFile(const std::string& workingPath) { (void)truncate(workingPath.c_str(), 0); }

}  // namespace zef
