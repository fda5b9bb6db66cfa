#include "paths/folder_walk.h"

#include <algorithm>
#include <string>

#include "hxpv/pv_path.h"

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
  // Each prefix is the one before it with one more component appended,
  // which is how a path is built from a component range; growing one path
  // keeps the walk linear in the number of levels.
  ++it;
  PathString prefix(path.begin(), it);
  for (;;) {
    if (!visit(prefix) || it == path.end()) break;
    prefix.append({pvPathPiece(it.data(), it.length())});
    ++it;
  }
  return true;
}

}  // namespace zef
