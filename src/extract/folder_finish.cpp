// Folder entries get their mode and time when the walk is done, as unzip
// gives them: until then a folder stays writable for the files that go in.
#include <algorithm>
#include <new>

#include "extract/extractor.h"
#include "extract/target_file.h"

namespace zef {

Extractor::~Extractor() {
  try {
    FinishFolders();
  } catch (const std::bad_alloc&) {
    // The folders keep the modes and times they have.
  }
}

void Extractor::RememberFolder(const TargetPlace& place, const ZipEntryInfo& info) {
  if (place.folders.empty()) return;
  PendingFolder pending;
  pending.path = place.path;
  pending.rootLength = place.root.size();
  pending.depth = place.folders.size();
  const uint32_t mask = HasUnixMode(info.externalAttributes) ? 0 : CreationMask();
  pending.attributes = AttributesForExtraction(info.externalAttributes, EntryKind::kFolder, mask);
  pending.hasTime = EntryModificationTime(info, &pending.time);
  pendingFolders_.push_back(std::move(pending));
}

void Extractor::FinishFolders() {
  // Deepest first, so that no folder's own time moves after it was set.
  std::stable_sort(
      pendingFolders_.begin(), pendingFolders_.end(),
      [](const PendingFolder& a, const PendingFolder& b) { return a.depth > b.depth; });
  for (const PendingFolder& pending : pendingFolders_) {
    TargetPlace parent = SplitTarget(pending.path, pending.rootLength, true);
    if (parent.folders.empty()) continue;
    const std::string name = parent.folders.back();
    parent.folders.pop_back();
    size_t stop = 0;
    if (chain_.ReachPlace(parent, false, &stop) != Reach::kReached) continue;
    HeldFolder folder;
    NodeType found = NodeType::kMissing;
    // A link that took the folder's place since is left alone.
    if (!OpenFolderIn(chain_.Current(), name, folder, &found)) continue;
    SetHeldFolderAttributes(folder, pending.attributes.mode, pending.attributes.dosAttributes,
                            pending.hasTime ? &pending.time : nullptr);
  }
  pendingFolders_.clear();
  pendingFolders_.shrink_to_fit();
}

}  // namespace zef
