#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/held_folder.h"
#include "platform/signals_held_posix.h"
#include "platform/working_file.h"

namespace zef {
namespace {

int Fd(const HeldFolder& folder) { return static_cast<int>(folder.descriptor()); }

constexpr int kNameAttempts = 100;
// Files without a name (O_TMPFILE) are reached through their descriptor
// here until they are linked under their name.
constexpr char kDescriptorFolder[] = "/proc/self/fd/";

bool unnamedAllowed = true;

bool UnnamedFilesCanBeLinked() {
  static const bool reachable = access(kDescriptorFolder, X_OK) == 0;
  return unnamedAllowed && reachable;
}

// A name of the process's own, new each time.
std::string NextWorkingName() {
  static unsigned counter = 0;
  return WorkingFileNamePrefix(static_cast<long>(getpid())) + std::to_string(++counter) + ".tmp";
}

// Gives the unnamed file behind fd the name in folder: linked straight
// under it when the name is free, otherwise under a name of its own first
// and renamed over what is there. Signals wait meanwhile, so that an
// interruption never leaves the name of its own behind. A file linked once
// cannot be linked again: when the rename fails it keeps that name, in
// *workingName.
bool LinkUnnamed(int fd, int folder, const std::string& name, std::string* workingName) {
  const std::string source = kDescriptorFolder + std::to_string(fd);
  if (linkat(AT_FDCWD, source.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) return false;
  SignalsHeld held;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string working = NextWorkingName();
    if (linkat(AT_FDCWD, source.c_str(), folder, working.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (renameat(folder, working.c_str(), folder, name.c_str()) == 0) return true;
    *workingName = std::move(working);
    return false;
  }
  return false;
}

}  // namespace

void CloseFolderDescriptor(intptr_t descriptor) { close(static_cast<int>(descriptor)); }

bool OpenFolder(const std::string& nativePath, HeldFolder& folder) {
  const char* const path = nativePath.empty() ? "." : nativePath.c_str();
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  folder.Set(fd, path);
  return true;
}

NodeType NodeTypeIn(const HeldFolder& folder, const std::string& name) {
  struct stat info {};
  if (fstatat(Fd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // No file can have a name the file system cannot hold.
    return errno == ENOENT || errno == ENAMETOOLONG ? NodeType::kMissing : NodeType::kUnknown;
  }
  if (S_ISLNK(info.st_mode)) return NodeType::kLink;
  if (S_ISDIR(info.st_mode)) return NodeType::kFolder;
  if (S_ISREG(info.st_mode)) return NodeType::kFile;
  return NodeType::kOther;
}

bool MakeFolderIn(const HeldFolder& folder, const std::string& name) {
  return mkdirat(Fd(folder), name.c_str(), 0777) == 0 || errno == EEXIST;
}

bool OpenFolderIn(const HeldFolder& parent, const std::string& name, HeldFolder& folder,
                  NodeType* found) {
  const int fd = openat(Fd(parent), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int openError = errno;
    // O_NOFOLLOW refuses a link with ELOOP, O_DIRECTORY with ENOTDIR.
    *found = (openError == ELOOP || openError == ENOTDIR) ? NodeTypeIn(parent, name)
                                                          : NodeType::kUnknown;
    errno = openError;
    return false;
  }
  *found = NodeType::kFolder;
  folder.Set(fd, parent.path() + "/" + name);
  return true;
}

bool RemoveFileIn(const HeldFolder& folder, const std::string& name) {
  return unlinkat(Fd(folder), name.c_str(), 0) == 0;
}

bool ClearReadOnlyIn(const HeldFolder& folder, const std::string& name) {
  struct stat info {};
  if (fstatat(Fd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // A link has no permission bits of its own to change, and what it leads
  // to is not the extraction's.
  if (S_ISLNK(info.st_mode)) {
    errno = EPERM;
    return false;
  }
  return fchmodat(Fd(folder), name.c_str(), (info.st_mode & 07777) | S_IWUSR,
                  AT_SYMLINK_NOFOLLOW) == 0;
}

bool MakeLinkIn(const HeldFolder& folder, const std::string& name, const std::string& target) {
  return symlinkat(target.c_str(), Fd(folder), name.c_str()) == 0;
}

void AllowUnnamedPendingFiles(bool allow) { unnamedAllowed = allow; }

bool CreatePendingFileIn(const HeldFolder& folder, PendingFile& file) {
  file.Discard();
  int fd = -1;
  std::string workingName;
#ifdef O_TMPFILE
  // File systems without unnamed files answer EOPNOTSUPP (older kernels
  // EISDIR); a folder that takes no file refuses the named one as well.
  if (UnnamedFilesCanBeLinked())
    fd = openat(Fd(folder), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
  for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
    workingName = NextWorkingName();
    fd = openat(Fd(folder), workingName.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) {
    const int openError = errno;
    close(fd);
    if (!workingName.empty()) unlinkat(Fd(folder), workingName.c_str(), 0);
    errno = openError;
    return false;
  }
  file.folder_ = &folder;
  file.stream_ = stream;
  file.pending_ = true;
  file.workingName_ = std::move(workingName);
  return true;
}

bool CommitPendingFile(PendingFile& file, const std::string& name) {
  if (!file.pending_) {
    errno = EINVAL;
    return false;
  }
  const int folder = Fd(*file.folder_);
  if (file.stream_ != nullptr) {
    // A named file is closed first, so that a failed close is a failed
    // write; an unnamed one needs its descriptor until it has a name.
    const bool written =
        file.workingName_.empty() ? std::fflush(file.stream_) == 0 : std::fclose(file.stream_) == 0;
    if (!file.workingName_.empty()) file.stream_ = nullptr;
    if (!written) {
      const int writeError = errno;
      file.Discard();
      errno = writeError;
      return false;
    }
  }
  if (file.workingName_.empty()) {
    if (!LinkUnnamed(fileno(file.stream_), folder, name, &file.workingName_)) return false;
    // Its data went to the system with the flush: a local file's close
    // has nothing more to report, and the name is given already.
    std::fclose(file.stream_);
    file.stream_ = nullptr;
  } else if (renameat(folder, file.workingName_.c_str(), folder, name.c_str()) != 0) {
    return false;
  }
  file.pending_ = false;
  return true;
}

void PendingFile::Discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (pending_ && !workingName_.empty()) unlinkat(Fd(*folder_), workingName_.c_str(), 0);
  pending_ = false;
  workingName_.clear();
}

}  // namespace zef
