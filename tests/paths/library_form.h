// Test-side spelling of native paths as the library writes them.
#ifndef ZEF_TESTS_PATHS_LIBRARY_FORM_H
#define ZEF_TESTS_PATHS_LIBRARY_FORM_H

#include <string>

namespace zef::test {

// The library's form of a native absolute path: '\' between components.
inline std::string LibraryForm(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace zef::test

#endif
