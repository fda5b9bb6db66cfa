// The levels a folder chain is built from: every prefix of a path from its
// first component below the root, one component longer each time.
#ifndef ZEF_PATHS_FOLDER_WALK_H
#define ZEF_PATHS_FOLDER_WALK_H

#include <functional>

#include "paths/path_string.h"

namespace zef {

// Calls visit with each prefix in turn, the root and every component before
// the current one included, until visit answers false. The root is not
// visited on its own: ".", "..", the root separator, a drive, or a server
// name together with its share. False, visiting nothing, when nothing is
// left below the root.
bool WalkFolderPrefixes(const PathString& path,
                        const std::function<bool(const PathString& prefix)>& visit);

}  // namespace zef

#endif
