// Windows has no descriptor-relative calls: a held folder is its path, and
// each name is examined (reparse points, that is links and junctions,
// included) before it is used. The window between the look and the use
// stays open here.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "platform/code_page_path.h"
#include "platform/held_folder.h"
#include "platform/windows_error.h"
#include "platform/windows_path.h"
#include "platform/working_file.h"

namespace zef {
namespace {

std::string PathIn(const HeldFolder& folder, const std::string& name) {
  return JoinPath(folder.path(), name, '\\');
}

constexpr int kNameAttempts = 100;

// A name of the process's own, new each time, also when two threads
// extract into separate folders at once.
std::string NextWorkingName() {
  static std::atomic<unsigned> counter{0};
  return WorkingFileNamePrefix(static_cast<long>(GetCurrentProcessId())) +
         std::to_string(++counter) + ".tmp";
}

// The paths of pending files, for RemoveUnfinishedPendingFiles, which runs
// on the thread the system starts for a console event: each record is
// handed over whole through an atomic pointer, and whoever takes it out of
// its slot owns it. A path is known before its file is made, and its maker
// looks at abandoned once it is made, so that one of the two removes it.
struct UnfinishedPath {
  std::wstring path;
};
constexpr int kUnfinishedSlots = 16;
std::atomic<UnfinishedPath*> unfinished[kUnfinishedSlots];
std::atomic<bool> abandoned{false};

// The slot that knows path from now on; -1 when none is free.
int RememberUnfinished(const std::wstring& path) {
  UnfinishedPath* record = new (std::nothrow) UnfinishedPath;
  if (record == nullptr) return -1;
  try {
    record->path = path;
  } catch (const std::bad_alloc&) {
    delete record;
    return -1;
  }
  for (int i = 0; i < kUnfinishedSlots; ++i) {
    UnfinishedPath* expected = nullptr;
    if (unfinished[i].compare_exchange_strong(expected, record)) return i;
  }
  delete record;
  return -1;
}

void ForgetUnfinished(int* slot) {
  if (*slot >= 0) delete unfinished[*slot].exchange(nullptr);
  *slot = -1;
}

// A pending file may be read-only already.
void DeleteWorkingFile(const std::wstring& path) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

}  // namespace

void CloseFolderDescriptor(intptr_t /*descriptor*/) {}

bool OpenFolder(const std::string& nativePath, HeldFolder& folder) {
  std::string path = nativePath.empty() ? std::string(".") : nativePath;
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SetErrnoFromLastError();
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    errno = ENOTDIR;
    return false;
  }
  DropTrailingSeparators(path);
  folder.Set(-1, path);
  return true;
}

NodeType NodeTypeIn(const HeldFolder& folder, const std::string& name) {
  const DWORD attributes = GetFileAttributesW(WidePath(PathIn(folder, name)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SetErrnoFromLastError();
    // No file can have a name the file system cannot hold.
    return errno == ENOENT || errno == ENAMETOOLONG ? NodeType::kMissing : NodeType::kUnknown;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return NodeType::kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NodeType::kFolder;
  return NodeType::kFile;
}

bool MakeFolderIn(const HeldFolder& folder, const std::string& name, uint32_t) {
  if (CreateDirectoryW(WidePath(PathIn(folder, name)).c_str(), nullptr)) return true;
  SetErrnoFromLastError();
  return errno == EEXIST;
}

bool OpenFolderIn(const HeldFolder& parent, const std::string& name, HeldFolder& folder,
                  NodeType* found) {
  *found = NodeTypeIn(parent, name);
  if (*found != NodeType::kFolder) {
    // For kUnknown the errno set by NodeTypeIn stands; a missing name gives ENOENT, a file or link
    // ENOTDIR.
    if (*found != NodeType::kUnknown) errno = *found == NodeType::kMissing ? ENOENT : ENOTDIR;
    return false;
  }
  folder.Set(-1, PathIn(parent, name));
  return true;
}

bool RemoveFileIn(const HeldFolder& folder, const std::string& name) {
  const std::string path = PathIn(folder, name);
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // A link to a folder, or a junction, is removed as a folder: the link
  // goes, what it leads to stays.
  const bool folderLink = attributes != INVALID_FILE_ATTRIBUTES &&
                          (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                          (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folderLink ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str())) return true;
  SetErrnoFromLastError();
  return false;
}

bool MakeLinkIn(const HeldFolder& folder, const std::string& name, const std::string& target) {
  std::string nativeTarget = target;
  for (char& c : nativeTarget) {
    if (c == '/') c = '\\';
  }
  constexpr DWORD kAllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const DWORD targetAttributes = GetFileAttributesW(WidePath(PathIn(folder, nativeTarget)).c_str());
  DWORD flags = kAllowUnprivileged;
  if (targetAttributes != INVALID_FILE_ATTRIBUTES &&
      (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  if (CreateSymbolicLinkW(WidePath(PathIn(folder, name)).c_str(), WidePath(nativeTarget).c_str(),
                          flags))
    return true;
  SetErrnoFromLastError();
  return false;
}

bool ClearReadOnlyIn(const HeldFolder& folder, const std::string& name) {
  // The handle is that of a link itself, not of what it leads to.
  const HANDLE file = CreateFileW(
      WidePath(PathIn(folder, name)).c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return false;
  }
  FILE_BASIC_INFO info{};
  bool cleared = GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info) != FALSE;
  if (cleared) {
    info.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    // Times of 0 are left as they are.
    info.CreationTime.QuadPart = 0;
    info.LastAccessTime.QuadPart = 0;
    info.LastWriteTime.QuadPart = 0;
    info.ChangeTime.QuadPart = 0;
    cleared = SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info) != FALSE;
  }
  if (!cleared) SetErrnoFromLastError();
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return cleared;
}

// Windows has no files without a name: each one is named, and shared for
// deletion so that a host interrupted on another thread can remove it.
void AllowUnnamedPendingFiles(bool /*allow*/) {}

void RemoveUnfinishedPendingFiles() {
  abandoned.store(true);
  for (std::atomic<UnfinishedPath*>& slot : unfinished) {
    // Taken and never freed: the process is about to end.
    const UnfinishedPath* record = slot.exchange(nullptr);
    if (record != nullptr) DeleteWorkingFile(record->path);
  }
}

bool CreatePendingFileIn(const HeldFolder& folder, PendingFile& file) {
  file.Discard();
  if (abandoned.load()) {
    errno = EINTR;
    return false;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string workingName = NextWorkingName();
    std::string path = PathIn(folder, workingName);
    const std::wstring wide = WidePath(path);
    int slot = RememberUnfinished(wide);
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      ForgetUnfinished(&slot);
      SetLastError(error);
      if (error == ERROR_FILE_EXISTS) continue;
      SetErrnoFromLastError();
      return false;
    }
    // Abandoned meanwhile: the file may have been made after it was removed.
    const int fd = abandoned.load()
                       ? -1
                       : _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    std::FILE* stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (stream == nullptr) {
      if (fd >= 0) {
        _close(fd);
      } else {
        CloseHandle(handle);
      }
      DeleteWorkingFile(wide);
      ForgetUnfinished(&slot);
      errno = abandoned.load() ? EINTR : ENOMEM;
      return false;
    }
    file.folder_ = &folder;
    file.stream_ = stream;
    file.pending_ = true;
    file.workingName_ = workingName;
    file.path_ = std::move(path);
    file.unfinishedSlot_ = slot;
    return true;
  }
  errno = EEXIST;
  return false;
}

bool CommitPendingFile(PendingFile& file, const std::string& name) {
  if (!file.pending_) {
    errno = EINVAL;
    return false;
  }
  // Closed first: a failed close is a failed write, and an open file
  // could not be moved.
  if (file.stream_ != nullptr) {
    const bool written = std::fclose(file.stream_) == 0;
    file.stream_ = nullptr;
    if (!written) {
      const int writeError = errno;
      file.Discard();
      errno = writeError;
      return false;
    }
  }
  // std::rename would not replace the file there; a link there is
  // replaced itself.
  if (!MoveFileExW(WidePath(file.path_).c_str(), WidePath(PathIn(*file.folder_, name)).c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    SetErrnoFromLastError();
    return false;
  }
  file.pending_ = false;
  ForgetUnfinished(&file.unfinishedSlot_);
  return true;
}

void PendingFile::Discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (pending_) DeleteWorkingFile(WidePath(path_));
  ForgetUnfinished(&unfinishedSlot_);
  pending_ = false;
  workingName_.clear();
  path_.clear();
}

}  // namespace zef
