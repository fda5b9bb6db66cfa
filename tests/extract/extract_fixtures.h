// Fixtures for the extraction tests: a replaced standard input and the
// tree an extraction leaves.
#ifndef ZEF_TESTS_EXTRACT_EXTRACT_FIXTURES_H
#define ZEF_TESTS_EXTRACT_EXTRACT_FIXTURES_H

#include <string>
#include <utility>
#include <vector>

namespace zef::test {

// Makes standard input read text (or read nothing when closed is set) for
// the lifetime of the object.
class ScopedStdin {
 public:
  explicit ScopedStdin(const std::string& text, bool closed = false);
  ~ScopedStdin();
  ScopedStdin(const ScopedStdin&) = delete;
  ScopedStdin& operator=(const ScopedStdin&) = delete;

 private:
  int saved_ = -1;
  std::string file_;
};

// Every file and folder under root: relative path, then "/" for a folder or
// the contents of a file.
std::vector<std::pair<std::string, std::string>> TreeOf(const std::string& root);

}  // namespace zef::test

#endif
