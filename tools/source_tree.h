// The files and folders a create command adds, found the way zip -r finds
// them: folders with everything below them, symbolic links taken as what
// they point to, a link back to a folder above never followed.
#ifndef ZEF_TOOLS_SOURCE_TREE_H
#define ZEF_TOOLS_SOURCE_TREE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Sources by path on disk, in the order the writer adds them.
using SourceList = std::map<std::string, Source>;

// The entry name of a source of the list.
inline const std::string& EntryNameOf(const SourceList::value_type& source) {
  return source.second.name ? *source.second.name : source.first;
}

// Collects the sources below each path. A path that does not exist is an
// error (its reason goes to problems), and so are two different files that
// would get the same entry name and a path with a '\' (which the library
// takes for a separator); what cannot be added inside a folder (a
// dangling link, a loop, a device) is skipped with a warning in problems.
// False after an error.
// With storeLinks, a symbolic link is a source of its own (as zip -y
// takes it), never followed.
bool CollectSources(const std::vector<std::string>& paths, SourceList& sources,
                    std::vector<std::string>& problems, bool storeLinks = false);

// The name an entry gets for a path given on the command line, as it is
// stored: without a leading '/', empty components ("//") and "."
// components. "" for "." or "/".
std::string EntryNameForPath(const std::string& path);

}  // namespace zef::tool

#endif
