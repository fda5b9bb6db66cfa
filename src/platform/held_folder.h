// Folders held open while an archive is extracted into them, and the names
// inside them reached one component at a time without following a symbolic
// link, so that nothing is ever written through a link that stands below
// the extraction folder. Names are single components in native form (no
// separator inside). After a failure GetLastError tells why.
#ifndef ZEF_PLATFORM_HELD_FOLDER_H
#define ZEF_PLATFORM_HELD_FOLDER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace zef {

// Closes a descriptor of a held folder (nothing to do on Windows).
void CloseFolderDescriptor(intptr_t descriptor);

// An open folder: a descriptor and its path on Linux, its path alone on
// Windows. Closed when destroyed; movable, not copyable.
class HeldFolder {
 public:
  HeldFolder() = default;
  ~HeldFolder() { Set(-1, std::string()); }
  HeldFolder(HeldFolder&& other) noexcept { *this = std::move(other); }
  HeldFolder& operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
      Set(other.descriptor_, std::move(other.path_));
      other.descriptor_ = -1;
      other.path_.clear();
    }
    return *this;
  }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  intptr_t descriptor() const { return descriptor_; }
  const std::string& path() const { return path_; }
  void Set(intptr_t descriptor, std::string path) {
    if (descriptor_ >= 0) CloseFolderDescriptor(descriptor_);
    descriptor_ = descriptor;
    path_ = std::move(path);
  }

 private:
  intptr_t descriptor_ = -1;
  std::string path_;
};

enum class NodeType { kMissing, kFolder, kFile, kLink, kOther, kUnknown };

// Opens the folder at nativePath ("" for the current folder), following
// links: the caller chose that folder. False when it is no folder.
bool OpenFolder(const std::string& nativePath, HeldFolder& folder);

// What name is in folder, the link itself when it is one.
NodeType NodeTypeIn(const HeldFolder& folder, const std::string& name);

// Creates the folder name in folder (the umask applies to 0777); true when
// it was made or something already has that name.
bool MakeFolderIn(const HeldFolder& folder, const std::string& name);

// Opens the folder name in parent; fails, with kLink in *found, when name
// is a symbolic link.
bool OpenFolderIn(const HeldFolder& parent, const std::string& name, HeldFolder& folder,
                  NodeType* found);

// Opens name in folder for writing, created or cut to length 0, never
// through a link (a link there makes it fail). Null on failure.
std::FILE* OpenFileForWritingIn(const HeldFolder& folder, const std::string& name);

// The same for a name known to be free: the file is made new, and a name
// taken meanwhile makes it fail (errno EEXIST) instead of being opened.
std::FILE* OpenNewFileForWritingIn(const HeldFolder& folder, const std::string& name);

// Removes name (a file or a link, never a folder) from folder.
bool RemoveFileIn(const HeldFolder& folder, const std::string& name);

// Creates name in folder as a symbolic link to target.
bool MakeLinkIn(const HeldFolder& folder, const std::string& name, const std::string& target);

}  // namespace zef

#endif
