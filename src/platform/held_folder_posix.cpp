#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/held_folder.h"

namespace zef {
namespace {

int Fd(const HeldFolder& folder) { return static_cast<int>(folder.descriptor()); }

// A stream that writes to an opened file and owns it; on failure the file is
// closed and errno still says why.
std::FILE* WriterOver(int fd) {
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int openError = errno;
    close(fd);
    errno = openError;
  }
  return file;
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

std::FILE* OpenFileForWritingIn(const HeldFolder& folder, const std::string& name) {
  const int fd = openat(Fd(folder), name.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // Only a regular file is written: a pipe or device found under the name
  // is left alone (O_NONBLOCK keeps a pipe from holding the open up).
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EEXIST;
    return nullptr;
  }
  return WriterOver(fd);
}

std::FILE* OpenNewFileForWritingIn(const HeldFolder& folder, const std::string& name) {
  // Made here, so a regular file: no status call needed.
  const int fd =
      openat(Fd(folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return WriterOver(fd);
}

bool RemoveFileIn(const HeldFolder& folder, const std::string& name) {
  return unlinkat(Fd(folder), name.c_str(), 0) == 0;
}

bool MakeLinkIn(const HeldFolder& folder, const std::string& name, const std::string& target) {
  return symlinkat(target.c_str(), Fd(folder), name.c_str()) == 0;
}

}  // namespace zef
