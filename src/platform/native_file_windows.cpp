/*
 * Implements the file calls on Win32 handles, cast to and from the integer NativeFile. Positioned
 * reads and writes pass their offset in an OVERLAPPED built by At, and one call moves at most
 * kLargestTransfer bytes. Failed writes and closes translate the thread's last error into errno.
 */
#include "platform/native_file.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/windows_path.h"

namespace zef {
namespace {

HANDLE HandleOf(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

// ReadFile and WriteFile take 32-bit counts.
constexpr size_t kLargestTransfer = 1u << 30;

// Splits the offset into the two 32-bit halves Windows wants: 0x100000005 becomes Offset 5 and
// OffsetHigh 1. The remaining fields stay zero, so no event is attached.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// The callers name a failure by errno, as on Linux.
void SetErrnoFromLastError() {
  // Must run straight after the failed call, since a later system call may replace the last error.
  // Codes not listed become EIO.
  switch (GetLastError()) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      errno = EACCES;
      break;
    default:
      errno = EIO;
      break;
  }
}

}  // namespace

// INVALID_HANDLE_VALUE is -1, so kNoNativeFile stands for it.
NativeFile OpenNativeFile(const char* nativePath, NativeFileAccess access) {
  DWORD desired = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (access == NativeFileAccess::kReadWrite) desired = GENERIC_READ | GENERIC_WRITE;
  if (access == NativeFileAccess::kCreate) {
    desired = GENERIC_WRITE;
    // CREATE_ALWAYS empties a file that already exists. The handle is write-only, so reading
    // through it fails.
    disposition = CREATE_ALWAYS;
  }
  // Others may read, write and rename it meanwhile, as on Linux. A folder
  // does not open without FILE_FLAG_BACKUP_SEMANTICS.
  const HANDLE file = CreateFileW(WidePath(nativePath).c_str(), desired,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNoNativeFile;
  // Consoles, pipes and devices such as NUL open successfully too; only disk files go on, because
  // the rest have no offsets.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return kNoNativeFile;
  }
  return reinterpret_cast<NativeFile>(file);
}

NativeFile DuplicateNativeFile(NativeFile file) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  const HANDLE process = GetCurrentProcess();
  // DUPLICATE_SAME_ACCESS makes Windows ignore the access argument, hence the 0. FALSE keeps child
  // processes from inheriting the copy.
  if (!DuplicateHandle(process, HandleOf(file), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return kNoNativeFile;
  return reinterpret_cast<NativeFile>(copy);
}

bool CloseNativeFile(NativeFile file) {
  if (CloseHandle(HandleOf(file)) != FALSE) return true;
  SetErrnoFromLastError();
  return false;
}

int64_t ReadNativeFileAt(NativeFile file, void* buffer, size_t size, uint64_t offset) {
  OVERLAPPED where = At(offset);
  DWORD done = 0;
  // A request for 3 GiB is cut to 1 GiB here, so a short count does not by itself mean the end of
  // the file.
  if (!ReadFile(HandleOf(file), buffer, static_cast<DWORD>(std::min(size, kLargestTransfer)), &done,
                &where)) {
    // With an OVERLAPPED offset, a read starting at or past the end fails with ERROR_HANDLE_EOF
    // instead of succeeding with 0 bytes; it is turned back into 0.
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return done;
}

int64_t WriteNativeFileAt(NativeFile file, const void* buffer, size_t size, uint64_t offset) {
  OVERLAPPED where = At(offset);
  DWORD done = 0;
  if (!WriteFile(HandleOf(file), buffer, static_cast<DWORD>(std::min(size, kLargestTransfer)),
                 &done, &where)) {
    SetErrnoFromLastError();
    return -1;
  }
  return done;
}

int64_t WriteNativeFile(NativeFile file, const void* buffer, size_t size) {
  DWORD done = 0;
  // Without an OVERLAPPED the write goes to the handle's current position and advances it, which
  // is what pipes and devices need.
  if (!WriteFile(HandleOf(file), buffer, static_cast<DWORD>(std::min(size, kLargestTransfer)),
                 &done, nullptr)) {
    SetErrnoFromLastError();
    return -1;
  }
  return done;
}

bool NativeFileSize(NativeFile file, uint64_t& size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(HandleOf(file), &value)) return false;
  size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

}  // namespace zef
