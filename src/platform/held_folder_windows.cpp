// Windows has no descriptor-relative calls: a held folder is its path, and
// each name is examined (reparse points, that is links and junctions,
// included) before it is used. The window between the look and the use
// stays open here.
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/code_page_path.h"
#include "platform/held_folder.h"
#include "platform/windows_error.h"
#include "platform/windows_path.h"

namespace zef {
namespace {

std::string PathIn(const HeldFolder& folder, const std::string& name) {
  return JoinPath(folder.path(), name, '\\');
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

bool MakeFolderIn(const HeldFolder& folder, const std::string& name) {
  if (CreateDirectoryW(WidePath(PathIn(folder, name)).c_str(), nullptr)) return true;
  SetErrnoFromLastError();
  return errno == EEXIST;
}

bool OpenFolderIn(const HeldFolder& parent, const std::string& name, HeldFolder& folder,
                  NodeType* found) {
  *found = NodeTypeIn(parent, name);
  if (*found != NodeType::kFolder) {
    if (*found != NodeType::kUnknown) errno = *found == NodeType::kMissing ? ENOENT : ENOTDIR;
    return false;
  }
  folder.Set(-1, PathIn(parent, name));
  return true;
}

std::FILE* OpenFileForWritingIn(const HeldFolder& folder, const std::string& name) {
  if (NodeTypeIn(folder, name) == NodeType::kLink) {
    errno = EEXIST;
    return nullptr;
  }
  return _wfopen(WidePath(PathIn(folder, name)).c_str(), L"wb");
}

std::FILE* OpenNewFileForWritingIn(const HeldFolder& folder, const std::string& name) {
  return OpenFileForWritingIn(folder, name);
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

}  // namespace zef
