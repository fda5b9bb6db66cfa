/*
 * Implements the file calls on POSIX descriptors, carried in a NativeFile as plain integers.
 * Opening filters out folders; after that, reads and writes pass the caller's offset to pread and
 * pwrite, which leave the descriptor's own position alone. Only WriteNativeFile uses and advances
 * that position. Failures leave the system's reason in errno.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native_file.h"

namespace zef {

NativeFile OpenNativeFile(const char* nativePath, NativeFileAccess access) {
  int flags = O_CLOEXEC;
  switch (access) {
    case NativeFileAccess::kRead:
      flags |= O_RDONLY;
      break;
    case NativeFileAccess::kReadWrite:
      flags |= O_RDWR;
      break;
    case NativeFileAccess::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
  }
  int fd;
  do {
    fd = ::open(nativePath, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoNativeFile;
  struct stat info;
  // A folder opens without error under O_RDONLY, so the type has to be checked on the open
  // descriptor.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return kNoNativeFile;
  }
  return fd;
}

NativeFile DuplicateNativeFile(NativeFile file) {
  const int fd = ::fcntl(static_cast<int>(file), F_DUPFD_CLOEXEC, 0);
  return fd < 0 ? kNoNativeFile : fd;
}

bool CloseNativeFile(NativeFile file) {
  // Linux releases the descriptor even when close is interrupted. Calling it again could close a
  // descriptor another thread has just been given, so EINTR counts as closed.
  return ::close(static_cast<int>(file)) == 0 || errno == EINTR;
}

int64_t ReadNativeFileAt(NativeFile file, void* buffer, size_t size, uint64_t offset) {
  ssize_t n;
  do {
    n = ::pread(static_cast<int>(file), buffer, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return n;
}

int64_t WriteNativeFileAt(NativeFile file, const void* buffer, size_t size, uint64_t offset) {
  ssize_t n;
  do {
    n = ::pwrite(static_cast<int>(file), buffer, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  // The count may be less than size; continuing from offset + n is left to the caller.
  return n;
}

int64_t WriteNativeFile(NativeFile file, const void* buffer, size_t size) {
  ssize_t n;
  do {
    n = ::write(static_cast<int>(file), buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool NativeFileSize(NativeFile file, uint64_t& size) {
  struct stat info;
  if (::fstat(static_cast<int>(file), &info) != 0) return false;
  size = static_cast<uint64_t>(info.st_size);
  return true;
}

}  // namespace zef
