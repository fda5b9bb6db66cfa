/*
 * Sets the hidden and system attributes of a folder, and the creation and write times of a folder
 * or link, all by path, since a held folder has no descriptor here. Both entry points pass times
 * through SetTimesOfPath, which converts them to FILETIME.
 */
#include <windows.h>

#include "platform/code_page_path.h"
#include "platform/folder_attributes.h"
#include "platform/windows_error.h"
#include "platform/windows_path.h"

namespace zef {
namespace {

constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr uint64_t kTicksPerSecond = 10000000;

FILETIME FileTimeOf(const UtcMoment& time) {
  // FILETIME counts 100 ns ticks from 1601: 0 seconds and 1500 nanoseconds give 116444736000000000
  // + 15 ticks.
  const uint64_t ticks =
      static_cast<uint64_t>(time.seconds + kSecondsFrom1601To1970) * kTicksPerSecond +
      time.nanoseconds / 100;
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(ticks);
  result.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return result;
}

// Creation and last-write time of path itself (a folder, or a link that is
// not followed), as files get them; the last access stays as it is.
bool SetTimesOfPath(const std::string& path, const UtcMoment& time) {
  // Without backup semantics CreateFileW cannot open a folder.
  const HANDLE handle =
      CreateFileW(WidePath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return false;
  }
  const FILETIME write = FileTimeOf(time);
  const bool done = SetFileTime(handle, &write, nullptr, &write) != FALSE;
  // Read before CloseHandle, which could change the last error.
  if (!done) SetErrnoFromLastError();
  CloseHandle(handle);
  return done;
}

}  // namespace

bool SetHeldFolderAttributes(const HeldFolder& folder, uint32_t /*mode*/, uint32_t dosAttributes,
                             const UtcMoment* time) {
  constexpr DWORD kApplied = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  bool done = true;
  const std::wstring wide = WidePath(folder.path());
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // Other bits are kept: 0x12 (folder, hidden) with dosAttributes 0x05 becomes 0x14, as read-only
  // is not applied.
  const DWORD wanted =
      attributes == INVALID_FILE_ATTRIBUTES
          ? attributes
          : (attributes & ~kApplied) | (static_cast<DWORD>(dosAttributes) & kApplied);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    done = false;
  } else if (wanted != attributes) {
    done = SetFileAttributesW(wide.c_str(), wanted) != FALSE;
  }
  // The call stands first in the &&, so times are tried even when the attributes failed.
  if (time != nullptr) done = SetTimesOfPath(folder.path(), *time) && done;
  return done;
}

bool SetLinkTimeIn(const HeldFolder& folder, const std::string& name, const UtcMoment& time) {
  return SetTimesOfPath(JoinPath(folder.path(), name, '\\'), time);
}

}  // namespace zef
