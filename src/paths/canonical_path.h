// Removal of "." and ".." components from a '\'-separated path. The text is
// handled as plain bytes: '\' is the only separator, '/' an ordinary byte.
#ifndef ZEF_PATHS_CANONICAL_PATH_H
#define ZEF_PATHS_CANONICAL_PATH_H

#include <string>

namespace zef {

// Reads the current folder into its argument; false when it cannot.
using CurrentFolderReader = bool (*)(std::string& folder);

// True for a path whose first two bytes are "..": such a path has no
// canonical form without knowing where it is relative to.
bool BeginsWithParent(const std::string& path);

// A "." component followed by a separator becomes the current folder (what
// came before it is dropped); then each ".." followed by a separator removes
// the component before it. A "." or ".." final name stays. Empty when a
// "." needs the current folder and readFolder cannot give it. The caller
// refuses a path that BeginsWithParent first.
std::string CanonicalPath(const std::string& path, CurrentFolderReader readFolder);

}  // namespace zef

#endif
