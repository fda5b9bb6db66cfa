/*
 * Answers the walk's questions through stat, lstat and readdir, with no state shared between
 * calls; a reason is the errno text, read straight after the call that failed.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/source_walk.h"

namespace zef {

bool GetSourceStatus(const std::string& path, SourceStatus& status, std::string& reason) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  // Both flags stay false for a device, pipe or socket; isLink keeps the caller's value.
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
  // Clears values left from an earlier GetSourceStatus, so a link is neither folder nor regular.
  status = SourceStatus();
  status.isLink = true;
  status.size = static_cast<uint64_t>(info.st_size);
  status.device = static_cast<uint64_t>(info.st_dev);
  status.inode = static_cast<uint64_t>(info.st_ino);
  return true;
}

bool ListFolder(const std::string& path, std::vector<std::string>& names, std::string& reason) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  while (const dirent* child = ::readdir(folder)) {
    // Copied because the next readdir may overwrite the entry.
    const std::string name = child->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  return true;
}

bool HasBackslashInName(const std::string& path) { return path.find('\\') != std::string::npos; }

// The search includes from itself: in "a/b", 1 gives 1 and 2 gives npos.
size_t NextHostSeparator(const std::string& path, size_t from) { return path.find('/', from); }

size_t HostDriveLength(const std::string&) { return 0; }

}  // namespace zef
