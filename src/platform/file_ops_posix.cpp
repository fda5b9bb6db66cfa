/*
 * Carries out the file services with POSIX calls, either on a path, converted by NativePath first,
 * or on the descriptor behind an open stream. A system call that fails makes the function return
 * false and leaves its reason in errno, which GetLastError hands on and IsAccessDeniedError sorts.
 * Ask for it right after the failure, since a later call may overwrite errno.
 */
#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/native_path.h"

namespace zef {

bool FileExists(const char* path) {
  const std::string native = NativePath(path);
  FILE* file = std::fopen(native.c_str(), "rb");
  if (file == nullptr) return false;
  // On this platform a folder opens for reading too; it is not a file.
  struct stat info;
  const bool isFile = fstat(fileno(file), &info) == 0 && !S_ISDIR(info.st_mode);
  std::fclose(file);
  return isFile;
}

bool DeleteFileA(const char* path) {
  const std::string native = NativePath(path);
  return unlink(native.c_str()) == 0;
}

bool SetFileAttributesA(const char* path, uint32_t attributes) {
  const std::string native = NativePath(path);
  struct stat info;
  if (stat(native.c_str(), &info) != 0) return false;
  // Other values only confirm that the path can be examined.
  if (attributes != FILE_ATTRIBUTE_NORMAL) return true;
  // chmod replaces all permission bits, so the present ones are passed along: 0444 becomes 0644.
  return chmod(native.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

uint32_t GetLastError() { return static_cast<uint32_t>(errno); }

bool IsAccessDeniedError(uint32_t code) { return code == EACCES || code == EPERM; }

bool SetFileLastWriteTime(const char* path, int64_t utcSeconds) {
  const std::string native = NativePath(path);
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT keeps the last-access time, and tv_sec beside it is ignored.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(utcSeconds);
  times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, native.c_str(), times, 0) == 0;
}

bool SetFileMode(const char* path, uint32_t mode) {
  const std::string native = NativePath(path);
  return chmod(native.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool SetOpenFileLastWriteTime(std::FILE* file, int64_t utcSeconds, uint32_t nanoseconds) {
  if (std::fflush(file) != 0) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(utcSeconds);
  // Must stay below 1000000000, or futimens fails with EINVAL.
  times[1].tv_nsec = nanoseconds;
  return futimens(fileno(file), times) == 0;
}

bool SetOpenFileMode(std::FILE* file, const char*, uint32_t mode) {
  return fchmod(fileno(file), static_cast<mode_t>(mode)) == 0;
}

bool SetOpenFileAttributes(std::FILE* file, const char* path, uint32_t mode,
                           uint32_t /*dosAttributes*/) {
  // The mask drops the file-type bits: 0100644 is applied as 0644.
  return SetOpenFileMode(file, path, mode & 07777);
}

}  // namespace zef
