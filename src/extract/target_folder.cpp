/*
 * Splits a target path into root, folder names and leaf, and walks the folders from one open
 * parent to the next, refusing links below the root. SplitTarget makes the TargetPlace; ReachPlace
 * takes it, opens or makes its folders and keeps them open for the next call. open_ holds the root
 * at index 0 and the folder of names_[i] at i + 1, so both must grow and shrink together.
 */
#include "extract/target_folder.h"

#include "platform/code_page_path.h"
#include "platform/native_path.h"
#include "zefarchiver/utilities.h"

namespace zef {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Makes the extraction folder itself, with the rules callers know from
// zefMakeDir, unless it is there already.
bool OpenOrMakeRoot(const std::string& root, bool create, HeldFolder& folder) {
  const std::string native = NativePath(root.c_str());
  if (OpenFolder(native, folder)) return true;
  if (!create || root.empty()) return false;
  std::string chain = root;
  DropTrailingSeparators(chain);
  zefMakeDir(chain.c_str());
  return OpenFolder(native, folder);
}

}  // namespace

std::string TargetPlace::FolderPath(size_t count) const {
  // The components are found again in path: their ends give the prefix.
  size_t end = root.size();
  size_t seen = 0;
  while (seen < count && end < path.size()) {
    size_t start = end;
    while (start < path.size() && IsSeparator(path[start])) ++start;
    end = NextSeparator(path, start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    // Counted as SplitTarget keeps them, so count matches place.folders: with root "out/",
    // FolderPath(2) of "out/a/./b/c.txt" gives "out/a/./b".
    if (!component.empty() && component != ".") ++seen;
  }
  return path.substr(0, end);
}

TargetPlace SplitTarget(const std::string& path, size_t rootLength, bool folderEntry) {
  TargetPlace place;
  place.path = path;
  place.root = path.substr(0, rootLength);
  std::vector<std::string> components;
  for (size_t start = rootLength; start <= path.size();) {
    size_t end = NextSeparator(path, start);
    // npos must not reach the step below: npos + 1 is 0, and the loop would start over at the
    // front of the path.
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    if (!component.empty() && component != ".") components.push_back(std::move(component));
    start = end + 1;
  }
  if (!folderEntry && !components.empty()) {
    place.leaf = components.back();
    components.pop_back();
  }
  place.folders = std::move(components);
  return place;
}

Reach FolderChain::ReachPlace(const TargetPlace& place, bool create, size_t* stop,
                              uint32_t lastMode) {
  *stop = 0;
  deepInUse_ = false;
  if (open_.empty() || root_ != place.root) {
    Clear();
    // Without create, a root that cannot be opened holds nothing yet; the
    // walk that creates reports why.
    HeldFolder root;
    if (!OpenOrMakeRoot(place.root, create, root)) {
      return create ? Reach::kFailed : Reach::kMissing;
    }
    root_ = place.root;
    open_.push_back(std::move(root));
  }
  // With a, b, c held and a, b, d wanted, same is 2: c is let go, the root, a and b stay open, and
  // only d is looked up.
  size_t same = 0;
  while (same < names_.size() && same < place.folders.size() && names_[same] == place.folders[same])
    ++same;
  names_.resize(same);
  open_.resize(same + 1);
  for (size_t i = same; i < place.folders.size(); ++i) {
    *stop = i;
    const std::string& name = place.folders[i];
    // Entry names never hold "..", but a folder must not climb whatever
    // put it in the path.
    if (name == "..") return Reach::kLink;
    const HeldFolder& parent = Current();
    NodeType type = NodeTypeIn(parent, name);
    if (type == NodeType::kLink) return Reach::kLink;
    if (type == NodeType::kMissing) {
      if (!create) return Reach::kMissing;
      const uint32_t mode = i + 1 == place.folders.size() ? lastMode : 0777;
      if (!MakeFolderIn(parent, name, mode)) return Reach::kFailed;
    }
    HeldFolder next;
    // The open sets type anew, so a link that took the name since the look above is still answered
    // as kLink.
    if (!OpenFolderIn(parent, name, next, &type)) {
      return type == NodeType::kLink ? Reach::kLink : Reach::kFailed;
    }
    if (!deepInUse_ && names_.size() < kMaxLevels) {
      open_.push_back(std::move(next));
      names_.push_back(name);
    } else {
      // Levels past kMaxLevels share this one slot, which lets go of the parent only after its
      // child is open. They are not in names_, so each call walks them again.
      deep_ = std::move(next);
      deepInUse_ = true;
    }
  }
  *stop = place.folders.size();
  return Reach::kReached;
}

void FolderChain::Clear() {
  open_.clear();
  names_.clear();
  root_.clear();
  deep_.Set(-1, std::string());
  deepInUse_ = false;
}

}  // namespace zef
