// What must hold of every canonical path, shared by the path property test
// and the canonicalization fuzz target.
#ifndef ZEF_TESTS_SUPPORT_CANONICAL_CHECKS_H
#define ZEF_TESTS_SUPPORT_CANONICAL_CHECKS_H

#include <string>

namespace zef::test {

// The current folder CanonicalPath is given: a fixed one, so results do
// not depend on where the checks run.
inline bool InWork(std::string& folder) {
  folder = "C:\\work";
  return true;
}

// Whether a '\'-separated text has a "." or ".." component that a
// separator follows.
inline bool HasDotComponentBeforeASeparator(const std::string& text) {
  size_t start = 0;
  for (size_t sep = text.find('\\'); sep != std::string::npos; sep = text.find('\\', start)) {
    const std::string component = text.substr(start, sep - start);
    if (component == "." || component == "..") return true;
    start = sep + 1;
  }
  return false;
}

}  // namespace zef::test

#endif
