#include <dirent.h>
#include <fcntl.h>
#ifdef __linux__
#include <sched.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/code_page.h"
#include "platform/source_walk.h"

namespace zef {

bool GetSourceStatus(const std::string& path, SourceStatus& status, std::string& reason) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  status.isFolder = S_ISDIR(info.st_mode);
  status.isRegular = S_ISREG(info.st_mode);
  status.size = static_cast<uint64_t>(info.st_size);
  status.device = static_cast<uint64_t>(info.st_dev);
  status.inode = static_cast<uint64_t>(info.st_ino);
  return true;
}

bool GetLinkStatus(const std::string& path, SourceStatus& status) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  status = SourceStatus();
  status.isLink = true;
  status.size = static_cast<uint64_t>(info.st_size);
  status.device = static_cast<uint64_t>(info.st_dev);
  status.inode = static_cast<uint64_t>(info.st_ino);
  return true;
}

// Names on Linux are bytes: every one can be handed on.
bool ListFolder(const std::string& path, std::vector<std::string>& names, std::string& reason,
                std::vector<std::string>* /*unstorable*/) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  while (const dirent* child = ::readdir(folder)) {
    const std::string name = child->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  return true;
}

bool CanReadFile(const std::string& path, std::string& reason) {
  // Not blocking: a pipe put in the file's place opens at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

// ThreadSanitizer keeps one record for each descriptor number in the
// process: threads with tables of their own hold the same number at once,
// which it takes for a race. Under it the threads share the one table.
#if defined(__SANITIZE_THREAD__)
#define ZEF_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEF_THREAD_SANITIZER 1
#endif
#endif

void UseOwnFileTable() {
#if defined(__linux__) && !defined(ZEF_THREAD_SANITIZER)
  // The copy holds the descriptors open now until the thread ends; the
  // walk's threads end with the walk.
  ::unshare(CLONE_FILES);
#endif
}

std::vector<FileIdentity> FoldersUpToRoot(const std::string& path) {
  // "x/.." is the folder above where x really is, links resolved; the
  // root is its own parent.
  std::vector<FileIdentity> folders;
  std::string folder = path.empty() ? "." : path;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return folders;
  for (;;) {
    folders.emplace_back(static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino));
    folder += "/..";
    struct stat above {};
    if (::stat(folder.c_str(), &above) != 0) return folders;
    if (above.st_dev == info.st_dev && above.st_ino == info.st_ino) return folders;
    info = above;
  }
}

bool HasBackslashInName(const std::string& path) {
  const int codePage = CurrentCodePage();
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(path[i]);
    if (IsLeadByteInCodePage(codePage, byte)) {
      ++i;  // its trail byte may be 0x5C and is no '\'
    } else if (byte == '\\') {
      return true;
    }
  }
  return false;
}

size_t NextHostSeparator(const std::string& path, size_t from) { return path.find('/', from); }

size_t HostDriveLength(const std::string&) { return 0; }

}  // namespace zef
