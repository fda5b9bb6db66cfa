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

// Creates the folder name in folder with mode (less the umask; Windows has
// no such bits); true when it was made or something already has that name.
bool MakeFolderIn(const HeldFolder& folder, const std::string& name, uint32_t mode = 0777);

// Opens the folder name in parent; fails, with kLink in *found, when name
// is a symbolic link.
bool OpenFolderIn(const HeldFolder& parent, const std::string& name, HeldFolder& folder,
                  NodeType* found);

// A new file in a held folder that takes its name only once it is complete:
// until then it has no name at all where the file system allows it (Linux's
// O_TMPFILE), and otherwise a name of the process's own that begins with
// WorkingFileNamePrefix. A write that fails or is interrupted therefore
// never leaves a partial file under the name, and what had the name stays
// as it was. Destroyed before it is committed, the file is removed.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile() { Discard(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // The stream to write the data to; null once it is closed.
  std::FILE* stream() const { return stream_; }
  // Made, and neither committed nor discarded.
  bool pending() const { return pending_; }
  // Where the file's attributes can be reached by path while it is pending
  // (Windows sets the read-only mark so); "" on Linux.
  const std::string& path() const { return path_; }
  // Closes and removes the file unless it was committed.
  void Discard();

 private:
  friend bool CreatePendingFileIn(const HeldFolder& folder, PendingFile& file);
  friend bool CommitPendingFile(PendingFile& file, const std::string& name);

  const HeldFolder* folder_ = nullptr;
  std::FILE* stream_ = nullptr;
  bool pending_ = false;
  std::string workingName_;  // "" for a file without a name
  std::string path_;
  int unfinishedSlot_ = -1;  // where RemoveUnfinishedPendingFiles finds the name
};

// Makes file a new empty file in folder, open for writing (the umask
// applies to 0666). folder must outlive it. False when the folder takes no
// new file.
bool CreatePendingFileIn(const HeldFolder& folder, PendingFile& file);

// Writes what the stream still buffers, gives the file name in its folder,
// replacing a file or link of that name (a link itself, never what it
// leads to; never a folder), and closes the stream. On failure the name is
// as it was and GetLastError tells why; a file still pending() can be
// committed again or discarded, one that is not could not keep its data
// and is gone.
bool CommitPendingFile(PendingFile& file, const std::string& name);

// For a host that is about to end because it was interrupted: removes every
// pending file of the process that has a name at this moment (one without
// a name goes with the process), and makes every later one fail before it
// is made. It may run on any thread, or in a signal handler.
void RemoveUnfinishedPendingFiles();

// Whether pending files may go without a name where the system has such
// files (the default). Off, every one is named, as on a file system without
// them: for tests of that way.
void AllowUnnamedPendingFiles(bool allow);

// Gives the owner write permission on the file name in folder again
// (Windows: clears its read-only attribute). A link is never followed: what
// it leads to stays as it is. True when that was done.
bool ClearReadOnlyIn(const HeldFolder& folder, const std::string& name);

// Removes name (a file or a link, never a folder) from folder.
bool RemoveFileIn(const HeldFolder& folder, const std::string& name);

// Creates name in folder as a symbolic link to target.
bool MakeLinkIn(const HeldFolder& folder, const std::string& name, const std::string& target);

}  // namespace zef

#endif
