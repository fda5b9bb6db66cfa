#include "paths/canonical_path.h"

namespace zef {
namespace {

constexpr char kSeparator = '\\';

// Calls visit(component) for every component that a separator follows,
// stopping early when visit answers false; returns the final name (the text
// after the last separator).
template <class Visit>
std::string ForEachComponent(const std::string& path, Visit visit) {
  size_t start = 0;
  for (size_t sep = path.find(kSeparator); sep != std::string::npos;
       sep = path.find(kSeparator, start)) {
    if (!visit(path.substr(start, sep - start))) break;
    start = sep + 1;
  }
  return path.substr(start);
}

// Replaces every "." component by the current folder. False when the
// folder is needed and cannot be read.
bool ResolveCurrentFolder(const std::string& path, CurrentFolderReader readFolder,
                          std::string& result) {
  std::string folder;
  bool haveFolder = false;
  bool ok = true;
  const std::string name = ForEachComponent(path, [&](const std::string& component) {
    if (component != ".") {
      result += component;
      result += kSeparator;
      return true;
    }
    if (!haveFolder && !readFolder(folder)) {
      ok = false;
      return false;
    }
    haveFolder = true;
    result = folder;
    // At the root the folder already ends in its separator; doubling it
    // would turn the result into a server prefix.
    if (result.empty() || result.back() != kSeparator) result += kSeparator;
    return true;
  });
  result += name;
  return ok;
}

// Lets every ".." component remove the component before it; surplus ones
// vanish, and a root separator survives.
std::string ResolveParents(const std::string& path) {
  std::string result;
  const std::string name = ForEachComponent(path, [&result](const std::string& component) {
    if (component == "..") {
      // Skip the separator that ends the last component, then find the one
      // before it; with one byte left the whole text is searched, so a lone
      // root separator is kept.
      const size_t from = result.size() >= 2 ? result.size() - 2 : std::string::npos;
      const size_t sep = result.rfind(kSeparator, from);
      result.erase(sep == std::string::npos ? 0 : sep + 1);
    } else {
      result += component;
      result += kSeparator;
    }
    return true;
  });
  return result + name;
}

}  // namespace

bool BeginsWithParent(const std::string& path) { return path.compare(0, 2, "..") == 0; }

std::string CanonicalPath(const std::string& path, CurrentFolderReader readFolder) {
  std::string withFolder;
  if (!ResolveCurrentFolder(path, readFolder, withFolder)) return std::string();
  return ResolveParents(withFolder);
}

}  // namespace zef
