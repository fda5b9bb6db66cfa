#include "platform/file_status.h"
#include "platform/windows_error.h"
#include "platform/windows_path.h"

namespace zef {

// The mode the C runtime's stat gives: read and write for all, read only
// for all when the file is read-only, and folders searchable too.
namespace {

bool LocalFieldsOfFileTime(const FILETIME& utc, std::tm& fields) {
  FILETIME local;
  SYSTEMTIME time;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return false;
  fields = std::tm{};
  fields.tm_year = time.wYear - 1900;
  fields.tm_mon = time.wMonth - 1;
  fields.tm_mday = time.wDay;
  fields.tm_hour = time.wHour;
  fields.tm_min = time.wMinute;
  fields.tm_sec = time.wSecond;
  return true;
}

// 100 ns ticks since 1601 to seconds since 1970.
int64_t UtcSecondsOfFileTime(const FILETIME& utc) {
  constexpr int64_t kTicksPerSecond = 10000000;
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  const uint64_t ticks = uint64_t{utc.dwHighDateTime} << 32 | utc.dwLowDateTime;
  return static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

}  // namespace

bool GetFileStatus(const char* nativePath, FileStatus& status) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WidePath(nativePath).c_str(), GetFileExInfoStandard, &data)) {
    SetErrnoFromLastError();
    return false;
  }
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  status.isFolder = folder;
  status.isRegular = !folder && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  status.mode = folder ? 0040777u : (readOnly ? 0100444u : 0100666u);
  // The attributes the MS-DOS byte of an entry can say.
  constexpr DWORD kDosByte = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                             FILE_ATTRIBUTE_ARCHIVE;
  status.dosAttributes = data.dwFileAttributes & kDosByte;
  status.hasLastWrite = LocalFieldsOfFileTime(data.ftLastWriteTime, status.lastWriteLocalFields);
  status.lastWriteUtcSeconds = UtcSecondsOfFileTime(data.ftLastWriteTime);
  status.size =
      status.isRegular ? (uint64_t{data.nFileSizeHigh} << 32 | uint64_t{data.nFileSizeLow}) : 0;
  return true;
}

bool GetLastWriteLocalFields(const char* nativePath, std::tm& fields) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(WidePath(nativePath).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return LocalFieldsOfFileTime(found.ftLastWriteTime, fields);
}

// Links are not stored as links here: Windows links need privileges to be
// made again, and a build follows them.
bool ReadSymbolicLink(const char* /*nativePath*/, std::string& /*target*/, FileStatus& /*status*/) {
  return false;
}

}  // namespace zef
