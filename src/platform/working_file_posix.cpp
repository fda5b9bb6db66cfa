#include "platform/working_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace zef {

namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kPermissionBits = 0777;
constexpr int kMaxLinkHops = 40;  // as the system allows when it opens a name

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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
    current = next[0] == '/' ? next : FolderOf(current) + next;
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
  return std::rename(workingPath.c_str(), targetPath.c_str()) == 0;
}

void EmptyWorkingFile(const std::string& workingPath) { (void)truncate(workingPath.c_str(), 0); }

}  // namespace zef
