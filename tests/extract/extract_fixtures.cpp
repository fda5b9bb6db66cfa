/*
 * Swaps file descriptor 0 for a temporary file, or closes it, and later puts the saved descriptor
 * back; a second helper turns a folder into a sorted list that tests compare with ==.
 */
#include "extract/extract_fixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "support/test_support.h"

namespace zef::test {

ScopedStdin::ScopedStdin(const std::string& text, bool closed) {
  std::fflush(stdin);
  saved_ = dup(STDIN_FILENO);
  if (closed) {
    close(STDIN_FILENO);
  } else {
    char pattern[] = "/tmp/zefstdin-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) throw std::runtime_error("mkstemp");
    file_ = pattern;
    // The count is an unsigned int on Windows; the texts are short.
    const auto size = static_cast<unsigned>(text.size());
    if (write(fd, text.data(), size) != static_cast<ssize_t>(size))
      throw std::runtime_error("write");
    // The write left the offset at the end; without this the reader would meet end of file at
    // once.
    lseek(fd, 0, SEEK_SET);
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
  clearerr(stdin);
}

ScopedStdin::~ScopedStdin() {
  // Drop what the stream read ahead from the replaced input.
  std::fseek(stdin, 0, SEEK_END);
  dup2(saved_, STDIN_FILENO);
  close(saved_);
  clearerr(stdin);
  if (!file_.empty()) unlink(file_.c_str());
}

std::vector<std::pair<std::string, std::string>> TreeOf(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    // Paths relative to root let trees under different roots compare equal.
    const std::string relative = std::filesystem::relative(item.path(), root).generic_string();
    if (item.is_directory()) {
      tree.emplace_back(relative, "/");
    } else {
      tree.emplace_back(relative, ReadFile(item.path().string()));
    }
  }
  // Directory iteration has no fixed order, so only sorted lists can be compared.
  std::sort(tree.begin(), tree.end());
  return tree;
}

}  // namespace zef::test
