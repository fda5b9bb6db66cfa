// The files and folders a create command adds, found the way zip -r finds
// them: folders with everything below them, symbolic links taken as what
// they point to, a link back to a folder above never followed, and what
// cannot be stored left out with its reason.
#ifndef ZEF_TOOLS_SOURCE_TREE_H
#define ZEF_TOOLS_SOURCE_TREE_H

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "left_out.h"

namespace zef::tool {

// Kept small: a build of many files holds one per file.
struct Source {
  // The entry's name in the archive; none when it is the path itself (as
  // it mostly is), which a big build would otherwise hold twice.
  std::unique_ptr<const std::string> name;
  uint64_t size = 0;
  uint64_t device = 0;  // with inode: which file or folder it is
  uint64_t inode = 0;
  bool isDirectory = false;
  bool isLink = false;  // stored as the link itself
};

// Sources by path on disk, sorted: the order the writer adds them in. A
// deque rather than a tree: a build of many files pays no node for each.
class SourceList {
 public:
  using value_type = std::pair<std::string, Source>;
  using Items = std::deque<value_type>;
  using iterator = Items::iterator;
  using const_iterator = Items::const_iterator;

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  void clear() { items_.clear(); }
  iterator erase(const_iterator first, const_iterator last) { return items_.erase(first, last); }
  // Drops every source for which drop(source) holds, in one pass.
  template <typename Drop>
  void RemoveIf(Drop drop) {
    items_.erase(std::remove_if(items_.begin(), items_.end(), drop), items_.end());
  }
  // The source at path; std::out_of_range when there is none.
  const Source& at(const std::string& path) const;

  // For the walk: a new source at the end (it stays where it is until
  // Sort), then the order.
  value_type& Append(const std::string& path);
  void Sort();

 private:
  Items items_;
};

// The entry name of a source of the list.
inline const std::string& EntryNameOf(const SourceList::value_type& source) {
  return source.second.name ? *source.second.name : source.first;
}

// What a walk found besides the sources.
struct WalkReport {
  // Each stops the build: a path given that does not exist, two different
  // files that would get the same entry name (which zip refuses too).
  std::vector<std::string> errors;
  // What cannot be stored (a file the process may not read, a name with a
  // '\', a pipe or a device, a folder that cannot be read, a link that
  // leads nowhere or back up), with its reason.
  LeftOutSources leftOut;
  // Some entry name lost leading "../" components.
  bool parentsStripped = false;
};

// Collects the sources below each path. False after an error.
// With storeLinks, a symbolic link is a source of its own (as zip -y
// takes it), never followed; otherwise a link that leads to a folder on
// the way from the file system's root to the folder walked is left out.
// threads (0 for one per core) examine the files of a folder together;
// the sources, the report and its order are the same for any count.
bool CollectSources(const std::vector<std::string>& paths, SourceList& sources, WalkReport& report,
                    bool storeLinks = false, unsigned threads = 1);

// The name an entry gets for a path given on the command line, as it is
// stored: without a leading '/', empty components ("//"), "." components
// and leading ".." components (which extraction refuses; zip drops them
// too), whose loss is told in parentsStripped. "" for "." or "/".
std::string EntryNameForPath(const std::string& path, bool* parentsStripped = nullptr);

}  // namespace zef::tool

#endif
