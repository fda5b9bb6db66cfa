#include "platform/code_page_path.h"
#include "platform/source_walk.h"
#include "platform/windows_error.h"
#include "platform/windows_path.h"

namespace zef {

// The C runtime's stat knows no file identity (st_ino is 0): the volume and
// file index of an open handle give it.
bool GetSourceStatus(const std::string& path, SourceStatus& status, std::string& reason) {
  const HANDLE file =
      CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = WindowsErrorText(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(file, &info) != FALSE;
  const DWORD type = GetFileType(file);
  if (!ok) reason = WindowsErrorText(GetLastError());
  CloseHandle(file);
  if (!ok) return false;
  status.isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.isRegular = !status.isFolder && type == FILE_TYPE_DISK;
  status.size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  status.device = info.dwVolumeSerialNumber;
  status.inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

// The library stores no link as a link here (see ReadSymbolicLink): they
// are followed.
bool GetLinkStatus(const std::string& /*path*/, SourceStatus& /*status*/) { return false; }

bool ListFolder(const std::string& path, std::vector<std::string>& names, std::string& reason,
                std::vector<std::string>* unstorable) {
  // Not path.back() == '\\': that may be the trail byte of a double-byte
  // character; a doubled separator does no harm.
  const std::string pattern = path + (!path.empty() && path.back() == '/' ? "*" : "/*");
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(WidePath(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    reason = WindowsErrorText(GetLastError());
    return false;
  }
  do {
    std::string name;
    if (NarrowName(found.cFileName, name)) {
      if (name != "." && name != "..") names.push_back(name);
    } else if (unstorable != nullptr) {
      unstorable->push_back(NameForMessage(found.cFileName));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

bool CanReadFile(const std::string& path, std::string& reason) {
  // As the build opens it: a file held open without read sharing fails.
  const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = WindowsErrorText(GetLastError());
    return false;
  }
  CloseHandle(file);
  return true;
}

// A thread cannot have a table of handles of its own here.
void UseOwnFileTable() {}

std::vector<FileIdentity> FoldersUpToRoot(const std::string& path) {
  // The full path, then each folder above it by cutting its last name.
  std::vector<FileIdentity> folders;
  const std::wstring wide = WidePath(path.empty() ? std::string(".") : path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return folders;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return folders;
  full.resize(length);
  // Past MAX_PATH the full path has the \\?\ prefix, which the walk up
  // must not cut into.
  if (full.compare(0, 4, L"\\\\?\\") == 0 && full.compare(4, 4, L"UNC\\") != 0) full.erase(0, 4);
  std::string folder;
  if (!NarrowName(full.c_str(), folder)) return folders;
  for (;;) {
    SourceStatus status;
    std::string reason;
    if (!GetSourceStatus(folder, status, reason)) return folders;
    folders.emplace_back(status.device, status.inode);
    size_t last = std::string::npos;
    for (size_t at = NextHostSeparator(folder, 0); at != std::string::npos;
         at = NextHostSeparator(folder, at + 1)) {
      if (at + 1 < folder.size()) last = at;
    }
    if (last == std::string::npos) return folders;
    // A drive's root keeps its separator: "C:" alone is the current folder there.
    folder.resize(last == HostDriveLength(folder) ? last + 1 : last);
  }
}

bool HasBackslashInName(const std::string&) { return false; }

size_t NextHostSeparator(const std::string& path, size_t from) {
  // Characters from the start: a trail byte is known only from its lead.
  for (size_t i = 0; i < path.size(); i += CharacterLengthAt(path, i)) {
    if (i >= from && (path[i] == '/' || path[i] == '\\')) return i;
  }
  return std::string::npos;
}

size_t HostDriveLength(const std::string& path) {
  const bool letter = path.size() >= 2 &&
                      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path[1] == ':' ? 2 : 0;
}

}  // namespace zef
