#include "paths/folder_walk.h"

#include <algorithm>
#include <string>

#include "platform/pv_path.h"

namespace zef {
namespace {

// Steps past a first component that is not to be created: ".", "..", the
// root separator, a drive, or a server prefix together with its share name.
// False when a server prefix stands alone.
bool SkipRoot(const PathString& path, PathString::component_iterator& it) {
  const std::string first = *it;
  const auto compare = [&first](size_t count, const char* literal) {
    return pvMBCSSafeString::compare(first.data(), std::min(count, first.size()), literal);
  };
  if (compare(first.size(), ".") == 0 || compare(first.size(), "..") == 0 ||
      compare(first.size(), "/") == 0) {
    ++it;
  } else if (compare(2, "\\\\") == 0) {
    ++it;
    if (it == path.end()) return false;
    ++it;
  } else if (first.size() > 1 && first[0] != ':' &&
             !pvIsMultiByteLead(static_cast<unsigned char>(first[0])) && first[1] == ':') {
    ++it;
  }
  return true;
}

}  // namespace

bool WalkFolderPrefixes(const PathString& path,
                        const std::function<bool(const PathString& prefix)>& visit) {
  auto it = path.begin();
  if (it == path.end() || !SkipRoot(path, it) || it == path.end()) return false;
  while (it != path.end()) {
    ++it;
    const PathString prefix(path.begin(), it);
    if (!visit(prefix)) break;
  }
  return true;
}

}  // namespace zef
