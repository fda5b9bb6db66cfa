#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/held_folder.h"
#include "platform/signals_held_posix.h"
#include "platform/working_file.h"

namespace zef {
namespace {

int Fd(const HeldFolder& folder) { return static_cast<int>(folder.descriptor()); }

constexpr int kNameAttempts = 100;
// Files without a name (O_TMPFILE) are reached through their descriptor
// here until they are linked under their name.
constexpr char kDescriptorFolder[] = "/proc/self/fd/";

bool unnamedAllowed = true;

bool UnnamedFilesCanBeLinked() {
  static const bool reachable = access(kDescriptorFolder, X_OK) == 0;
  return unnamedAllowed && reachable;
}

// A name of the process's own, new each time, also when two threads
// extract into separate folders at once.
std::string NextWorkingName() {
  static std::atomic<unsigned> counter{0};
  return WorkingFileNamePrefix(static_cast<long>(getpid())) + std::to_string(++counter) + ".tmp";
}

// The names of pending files, for RemoveUnfinishedPendingFiles, which may
// run on another thread or in a signal handler: each record is handed over
// whole through an atomic pointer, and whoever takes it out of its slot
// owns it. A name is known before it is made, and its maker looks at
// abandoned once it is made, so that one of the two removes it.
struct UnfinishedName {
  int folder;
  char name[64];
};
constexpr int kUnfinishedSlots = 16;
std::atomic<UnfinishedName*> unfinished[kUnfinishedSlots];
std::atomic<bool> abandoned{false};

// The slot that knows name in folder from now on; -1 when none is free.
int RememberUnfinished(int folder, const std::string& name) {
  UnfinishedName* record = new (std::nothrow) UnfinishedName;
  if (record == nullptr || name.size() >= sizeof record->name) {
    delete record;
    return -1;
  }
  record->folder = folder;
  std::memcpy(record->name, name.c_str(), name.size() + 1);
  for (int i = 0; i < kUnfinishedSlots; ++i) {
    UnfinishedName* expected = nullptr;
    if (unfinished[i].compare_exchange_strong(expected, record)) return i;
  }
  delete record;
  return -1;
}

void ForgetUnfinished(int* slot) {
  if (*slot >= 0) delete unfinished[*slot].exchange(nullptr);
  *slot = -1;
}

// Links the unnamed file behind fd under name. linkat with AT_EMPTY_PATH
// takes the descriptor itself, without a walk through /proc (a tenth of
// a small file's extraction), where the kernel allows it (with
// CAP_DAC_READ_SEARCH); its first refusal sends every later link through
// /proc.
std::atomic<bool> emptyPathRefused{false};

int LinkDescriptor(int fd, int folder, const char* name) {
  if (!emptyPathRefused.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
    // Other failures are the name's or the folder's, as they would be
    // through /proc.
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return -1;
    emptyPathRefused.store(true, std::memory_order_relaxed);
  }
  const std::string source = kDescriptorFolder + std::to_string(fd);
  return linkat(AT_FDCWD, source.c_str(), folder, name, AT_SYMLINK_FOLLOW);
}

// Gives the unnamed file behind fd the name in folder: linked straight
// under it when the name is free, otherwise under a name of its own first
// and renamed over what is there. Signals wait meanwhile, so that an
// interruption never leaves the name of its own behind. A file linked once
// cannot be linked again: when the rename fails it keeps that name, in
// *workingName, known through *slot.
bool LinkUnnamed(int fd, int folder, const std::string& name, std::string* workingName, int* slot) {
  if (LinkDescriptor(fd, folder, name.c_str()) == 0) return true;
  if (errno != EEXIST) return false;
  SignalsHeld held;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string working = NextWorkingName();
    *slot = RememberUnfinished(folder, working);
    if (LinkDescriptor(fd, folder, working.c_str()) != 0) {
      const int linkError = errno;
      ForgetUnfinished(slot);
      errno = linkError;
      if (linkError == EEXIST) continue;
      return false;
    }
    if (renameat(folder, working.c_str(), folder, name.c_str()) == 0) {
      ForgetUnfinished(slot);
      return true;
    }
    *workingName = std::move(working);
    return false;
  }
  return false;
}

}  // namespace

void CloseFolderDescriptor(intptr_t descriptor) { close(static_cast<int>(descriptor)); }

bool OpenFolder(const std::string& nativePath, HeldFolder& folder) {
  const char* const path = nativePath.empty() ? "." : nativePath.c_str();
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  folder.Set(fd, path);
  return true;
}

NodeType NodeTypeIn(const HeldFolder& folder, const std::string& name) {
  struct stat info {};
  if (fstatat(Fd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // No file can have a name the file system cannot hold.
    return errno == ENOENT || errno == ENAMETOOLONG ? NodeType::kMissing : NodeType::kUnknown;
  }
  if (S_ISLNK(info.st_mode)) return NodeType::kLink;
  if (S_ISDIR(info.st_mode)) return NodeType::kFolder;
  if (S_ISREG(info.st_mode)) return NodeType::kFile;
  return NodeType::kOther;
}

bool MakeFolderIn(const HeldFolder& folder, const std::string& name, uint32_t mode) {
  return mkdirat(Fd(folder), name.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST;
}

bool OpenFolderIn(const HeldFolder& parent, const std::string& name, HeldFolder& folder,
                  NodeType* found) {
  const int fd = openat(Fd(parent), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int openError = errno;
    // O_NOFOLLOW refuses a link with ELOOP, O_DIRECTORY with ENOTDIR.
    *found = (openError == ELOOP || openError == ENOTDIR) ? NodeTypeIn(parent, name)
                                                          : NodeType::kUnknown;
    errno = openError;
    return false;
  }
  *found = NodeType::kFolder;
  folder.Set(fd, parent.path() + "/" + name);
  return true;
}

bool RemoveFileIn(const HeldFolder& folder, const std::string& name) {
  return unlinkat(Fd(folder), name.c_str(), 0) == 0;
}

bool ClearReadOnlyIn(const HeldFolder& folder, const std::string& name) {
  struct stat info {};
  if (fstatat(Fd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // A link has no permission bits of its own to change, and what it leads
  // to is not the extraction's.
  if (S_ISLNK(info.st_mode)) {
    errno = EPERM;
    return false;
  }
  return fchmodat(Fd(folder), name.c_str(), (info.st_mode & 07777) | S_IWUSR,
                  AT_SYMLINK_NOFOLLOW) == 0;
}

bool MakeLinkIn(const HeldFolder& folder, const std::string& name, const std::string& target) {
  return symlinkat(target.c_str(), Fd(folder), name.c_str()) == 0;
}

void AllowUnnamedPendingFiles(bool allow) { unnamedAllowed = allow; }

void RemoveUnfinishedPendingFiles() {
  abandoned.store(true);
  for (std::atomic<UnfinishedName*>& slot : unfinished) {
    // Taken and never freed: this may be a signal handler, and the process
    // is about to end.
    const UnfinishedName* record = slot.exchange(nullptr);
    if (record != nullptr) unlinkat(record->folder, record->name, 0);
  }
}

bool CreatePendingFileIn(const HeldFolder& folder, PendingFile& file) {
  file.Discard();
  if (abandoned.load()) {
    errno = EINTR;
    return false;
  }
  int fd = -1;
  std::string workingName;
  int slot = -1;
#ifdef O_TMPFILE
  // File systems without unnamed files answer EOPNOTSUPP (older kernels
  // EISDIR); a folder that takes no file refuses the named one as well.
  if (UnnamedFilesCanBeLinked()) {
    fd = openat(Fd(folder), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  }
#endif
  for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
    workingName = NextWorkingName();
    slot = RememberUnfinished(Fd(folder), workingName);
    fd = openat(Fd(folder), workingName.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int openError = errno;
      ForgetUnfinished(&slot);
      errno = openError;
      if (openError != EEXIST) return false;
    }
  }
  if (fd < 0) return false;
  // Abandoned meanwhile: the name may have been made after it was removed.
  std::FILE* stream = abandoned.load() ? nullptr : fdopen(fd, "wb");
  if (stream == nullptr) {
    const int openError = abandoned.load() ? EINTR : errno;
    close(fd);
    if (!workingName.empty()) unlinkat(Fd(folder), workingName.c_str(), 0);
    ForgetUnfinished(&slot);
    errno = openError;
    return false;
  }
  file.folder_ = &folder;
  file.stream_ = stream;
  file.pending_ = true;
  file.workingName_ = std::move(workingName);
  file.unfinishedSlot_ = slot;
  return true;
}

bool CommitPendingFile(PendingFile& file, const std::string& name) {
  if (!file.pending_) {
    errno = EINVAL;
    return false;
  }
  const int folder = Fd(*file.folder_);
  if (file.stream_ != nullptr) {
    // A named file is closed first, so that a failed close is a failed
    // write; an unnamed one needs its descriptor until it has a name.
    const bool written =
        file.workingName_.empty() ? std::fflush(file.stream_) == 0 : std::fclose(file.stream_) == 0;
    if (!file.workingName_.empty()) file.stream_ = nullptr;
    if (!written) {
      const int writeError = errno;
      file.Discard();
      errno = writeError;
      return false;
    }
  }
  if (file.workingName_.empty()) {
    if (!LinkUnnamed(fileno(file.stream_), folder, name, &file.workingName_,
                     &file.unfinishedSlot_)) {
      return false;
    }
    // Its data went to the system with the flush: a local file's close
    // has nothing more to report, and the name is given already.
    std::fclose(file.stream_);
    file.stream_ = nullptr;
  } else if (renameat(folder, file.workingName_.c_str(), folder, name.c_str()) != 0) {
    return false;
  }
  file.pending_ = false;
  ForgetUnfinished(&file.unfinishedSlot_);
  return true;
}

void PendingFile::Discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (pending_ && !workingName_.empty()) unlinkat(Fd(*folder_), workingName_.c_str(), 0);
  ForgetUnfinished(&unfinishedSlot_);
  pending_ = false;
  workingName_.clear();
}

}  // namespace zef
