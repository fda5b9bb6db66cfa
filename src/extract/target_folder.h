// Where an entry lands: the folder its file or link goes in, reached from
// the extraction folder one component at a time. The extraction folder is
// the caller's and may be reached through links; below it no link is ever
// followed, and folders are made with their names exactly as stored.
#ifndef ZEF_EXTRACT_TARGET_FOLDER_H
#define ZEF_EXTRACT_TARGET_FOLDER_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/held_folder.h"

namespace zef {

// A target path taken apart: the root (the part up to rootLength, "" for
// the current folder), the folders below it and the last name.
struct TargetPlace {
  std::string root;
  std::vector<std::string> folders;  // native names, no "" or "."
  std::string leaf;                  // native name; "" for a folder entry
  // The target path as the library writes it in its messages, and the
  // part of it that names folders[i] (through that component).
  std::string path;
  std::string FolderPath(size_t count) const;
};

// Splits path (library form) after rootLength bytes: the components of the
// rest, at '/' and '\' outside double-byte characters. With folderEntry
// every component is a folder.
TargetPlace SplitTarget(const std::string& path, size_t rootLength, bool folderEntry);

enum class Reach {
  kReached,  // folder holds the last folder
  kMissing,  // a folder does not exist yet (only without create)
  kLink,     // folders[stop] is a symbolic link, or no folder at all
  kFailed,   // a folder could not be made or opened (GetLastError says why)
};

// The folders of the last place reached, held open from the root down, so
// that the next place opens only the folders it does not share with it:
// the entries of one folder come one after the other, and reaching each
// anew cost two opens and a status call for every level of its path.
class FolderChain {
 public:
  // Opens the root and then each folder of place without following links,
  // making the missing ones when create is set. *stop is the index of the
  // folder where the walk ended; on kReached the folder is Current().
  // The last folder of place, when it is made, gets lastMode (less the
  // umask); the others 0777.
  Reach ReachPlace(const TargetPlace& place, bool create, size_t* stop, uint32_t lastMode = 0777);
  const HeldFolder& Current() const { return deepInUse_ ? deep_ : open_.back(); }
  // Closes every folder held.
  void Clear();

 private:
  // Deeper levels are walked without being kept (a hostile name could hold
  // thousands), with one folder open at a time.
  static constexpr size_t kMaxLevels = 32;

  std::string root_;
  std::vector<std::string> names_;  // the folders held below the root
  std::vector<HeldFolder> open_;    // open_[0] the root, open_[i] names_[i - 1]
  HeldFolder deep_;
  bool deepInUse_ = false;
};

}  // namespace zef

#endif
