// The files and folders a create command adds, found the way zip -r finds
// them: folders with everything below them, symbolic links taken as what
// they point to, a link back to a folder above never followed.
#ifndef ZEF_TOOLS_SOURCE_TREE_H
#define ZEF_TOOLS_SOURCE_TREE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zef::tool {

struct Source {
  std::string name;  // the entry's name in the archive
  uint64_t size = 0;
  bool isDirectory = false;
  uint64_t device = 0;  // with inode: which file or folder it is
  uint64_t inode = 0;
  bool isLink = false;  // stored as the link itself
};

// Sources by path on disk, in the order the writer adds them.
using SourceList = std::map<std::string, Source>;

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
