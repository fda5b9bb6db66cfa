/*
 * Fills FileStatus from stat, which follows links, or from lstat for the link itself. The local
 * fields and the UTC seconds both come from one st_mtime, so they name the same second. When a
 * call fails, the caller's output stays untouched.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/file_status.h"
#include "platform/local_time.h"

namespace zef {

bool GetFileStatus(const char* nativePath, FileStatus& status) {
  struct stat info {};
  if (::stat(nativePath, &info) != 0) return false;
  status.mode = static_cast<uint32_t>(info.st_mode);
  status.isFolder = S_ISDIR(info.st_mode);
  status.isRegular = S_ISREG(info.st_mode);
  status.lastWriteLocalFields = LocalFieldsOf(static_cast<int64_t>(info.st_mtime));
  status.lastWriteUtcSeconds = static_cast<int64_t>(info.st_mtime);
  status.hasLastWrite = true;
  status.size = status.isRegular ? static_cast<uint64_t>(info.st_size) : 0;
  return true;
}

bool GetLastWriteLocalFields(const char* nativePath, std::tm& fields) {
  struct stat info {};
  if (::stat(nativePath, &info) != 0) return false;
  fields = LocalFieldsOf(static_cast<int64_t>(info.st_mtime));
  return true;
}

bool ReadSymbolicLink(const char* nativePath, std::string& target, FileStatus& status) {
  struct stat info {};
  if (::lstat(nativePath, &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  char text[PATH_MAX];
  const ssize_t length = ::readlink(nativePath, text, sizeof text);
  // readlink adds no NUL and cuts a long target without an error, so a result that fills the whole
  // buffer is refused as possibly cut.
  if (length < 0 || static_cast<size_t>(length) >= sizeof text) return false;
  target.assign(text, static_cast<size_t>(length));
  // Starting from the defaults keeps a reused status from carrying over an earlier file's size or
  // type flags.
  status = FileStatus{};
  status.mode = static_cast<uint32_t>(info.st_mode);
  status.lastWriteLocalFields = LocalFieldsOf(static_cast<int64_t>(info.st_mtime));
  status.lastWriteUtcSeconds = static_cast<int64_t>(info.st_mtime);
  status.hasLastWrite = true;
  return true;
}

}  // namespace zef
