// file_ops.h first: its FILE_ATTRIBUTE_NORMAL is a macro of <windows.h>.
#include "platform/file_ops.h"

#include <io.h>
#include <windows.h>

#include "platform/windows_path.h"

namespace zef {
namespace {

constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
constexpr int64_t kTicksPerSecond = 10000000;

}  // namespace

bool FileExists(const char* path) {
  // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS: it is no file.
  const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool DeleteFileA(const char* path) { return ::DeleteFileW(WidePath(path).c_str()) != FALSE; }

bool SetFileAttributesA(const char* path, uint32_t attributes) {
  return ::SetFileAttributesW(WidePath(path).c_str(), attributes) != FALSE;
}

uint32_t GetLastError() { return ::GetLastError(); }

bool IsAccessDeniedError(uint32_t code) { return code == ERROR_ACCESS_DENIED; }

// The creation time too, as the last-write time; the last-access time as
// it was.
bool SetFileLastWriteTime(const char* path, int64_t utcSeconds) {
  const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME creation;
  FILETIME access;
  FILETIME write;
  bool ok = GetFileTime(file, &creation, &access, &write) != FALSE;
  const uint64_t ticks =
      static_cast<uint64_t>((utcSeconds + kUnixEpochInFileTimeSeconds) * kTicksPerSecond);
  write.dwLowDateTime = static_cast<DWORD>(ticks);
  write.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  ok = ok && SetFileTime(file, &write, &access, &write) != FALSE;
  CloseHandle(file);
  return ok;
}

// Windows keeps one permission of the mode word: without the owner-write
// bit the file becomes read-only.
bool SetFileMode(const char* path, uint32_t mode) {
  const std::wstring wide = WidePath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((mode & 0200) != 0) {
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  } else {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  return ::SetFileAttributesW(wide.c_str(), attributes) != FALSE;
}

bool SetOpenFileLastWriteTime(std::FILE* file, int64_t utcSeconds, uint32_t nanoseconds) {
  if (std::fflush(file) != 0) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return false;
  const uint64_t ticks =
      static_cast<uint64_t>((utcSeconds + kUnixEpochInFileTimeSeconds) * kTicksPerSecond) +
      nanoseconds / 100;
  FILETIME write;
  write.dwLowDateTime = static_cast<DWORD>(ticks);
  write.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  // Creation and last write; the last access stays as it is.
  return SetFileTime(handle, &write, nullptr, &write) != FALSE;
}

// The read-only mark is an attribute of the path; it may be set while the
// file is open.
bool SetOpenFileMode(std::FILE*, const char* path, uint32_t mode) {
  return SetFileMode(path, mode);
}

bool SetOpenFileAttributes(std::FILE*, const char* path, uint32_t /*mode*/,
                           uint32_t dosAttributes) {
  constexpr DWORD kApplied =
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const std::wstring wide = WidePath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  attributes = (attributes & ~kApplied) | (static_cast<DWORD>(dosAttributes) & kApplied);
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  return ::SetFileAttributesW(wide.c_str(), attributes) != FALSE;
}

}  // namespace zef
