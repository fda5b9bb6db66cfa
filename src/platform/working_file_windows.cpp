#include "platform/working_file.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "platform/code_page.h"
#include "platform/windows_path.h"

namespace zef {
namespace {

constexpr int kNameAttempts = 100;

// Up to and including the last separator; a 0x5C that is the trail byte of
// a double-byte character is no separator.
std::string FolderOf(const std::string& path) {
  const int codePage = CurrentCodePage();
  size_t end = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(path[i]);
    if (IsLeadByteInCodePage(codePage, byte)) {
      ++i;
    } else if (byte == '\\' || byte == '/' || (byte == ':' && i == 1)) {
      end = i + 1;
    }
  }
  return path.substr(0, end);
}

// Calls call with path as UTF-16. The clean-up of a failed build runs where
// memory may have run out, and in destructors: a name short enough for the
// plain calls (as WidePath gives it) is converted on the stack, and only a
// longer one allocates.
template <typename Call>
auto WithWideName(const std::string& path, Call call) {
  wchar_t shortName[MAX_PATH - 12];
  if (path.empty()) return call(L"");
  if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, shortName, MAX_PATH - 12) > 0)
    return call(shortName);
  return call(WidePath(path).c_str());
}

}  // namespace

// Links are left to the system: the archive is written under the name.
std::string FollowLinks(const std::string& path) { return path; }

TargetState ExamineTarget(const std::string& targetPath) {
  const DWORD attributes =
      WithWideName(targetPath, [](const wchar_t* name) { return GetFileAttributesW(name); });
  if (attributes == INVALID_FILE_ATTRIBUTES) return TargetState::Absent;
  // A read-only file would refuse to be written in place; the rename must
  // not bypass that.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
    return TargetState::Refused;
  return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? TargetState::Special
                                                   : TargetState::Replaceable;
}

std::string CreateWorkingFile(const std::string& targetPath) {
  static unsigned counter = 0;
  const std::string folder = FolderOf(targetPath);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".zef-%lu-%u.tmp",
                  static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
    std::string path = folder + name;
    const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return std::string();
    }
    CloseHandle(file);
    return path;
  }
  return std::string();
}

// The data reaches the disk before the archive takes its name, so that
// after a power loss the name holds the old archive or the whole new one.
// The rename is written through as well (a folder cannot be flushed by a
// process without backup rights); std::rename would not replace the file
// there.
// It answers false, errno ENOMEM, when memory for a long name runs out, so
// that the build discards the working file as after any failed commit.
bool CommitWorkingFile(const std::string& workingPath, const std::string& targetPath) {
  if (workingPath == targetPath) return true;
  try {
    const HANDLE file = WithWideName(workingPath, [](const wchar_t* name) {
      return CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    });
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(file) != FALSE;
    CloseHandle(file);
    if (!flushed) return false;
    const std::wstring target = WidePath(targetPath);
    return WithWideName(workingPath, [&target](const wchar_t* name) {
      return MoveFileExW(name, target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    });
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return false;
  }
}

bool RemoveWorkingFile(const std::string& workingPath) {
  return WithWideName(workingPath, [](const wchar_t* name) { return DeleteFileW(name) != FALSE; });
}

void EmptyWorkingFile(const std::string& workingPath) {
  const HANDLE file = WithWideName(workingPath, [](const wchar_t* name) {
    return CreateFileW(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  });
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace zef
