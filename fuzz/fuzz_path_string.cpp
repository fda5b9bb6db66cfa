// The path string: construction, component iteration, rebuilding from a
// component range and appending, under each code page. Input: one byte for
// the code page, then the path and the pieces to append, NUL-separated.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "paths/path_string.h"

namespace {

std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  return parts;
}

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_path_string: %s\n", what);
    std::abort();
  }
}

bool IsBlank(char c) { return c == ' ' || (c >= '\b' && c <= '\r'); }

// What normalization guarantees in a single-byte code page, where no byte
// can hide inside a character.
void CheckNormalized(const zef::PathString& path) {
  const std::string& text = path.str();
  Require(text.find('/') == std::string::npos, "a '/' survived");
  Require(text.find("\\\\", 1) == std::string::npos, "a separator run survived");
  Require(text.empty() || (!IsBlank(text.front()) && !IsBlank(text.back())), "outer blanks");
  const zef::PathString again(text.c_str());
  Require(again.str() == text, "normalizing twice changed the text");
}

// Every component lies inside the text, and the walk ends.
void WalkComponents(const zef::PathString& path) {
  const char* begin = path.c_str();
  size_t steps = 0;
  for (auto it = path.begin(); it != path.end(); ++it) {
    Require(it.data() >= begin && it.data() + it.length() <= begin + path.size(),
            "component outside the text");
    Require(++steps <= path.size() + 1, "the walk does not end");
    (void)*it;
  }
  const zef::PathString rebuilt(path.begin(), path.end());
  (void)rebuilt.size();
  Require(zef::PathString::rootLength(begin) <= path.size(), "root longer than the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const zef::fuzz::CodePageChoice codePage(data[0]);
  const std::vector<std::string> parts = SplitAtNul(data + 1, size - 1);
  zef::PathString path(parts[0].c_str());
  if (codePage.codePage() == 0) CheckNormalized(path);
  WalkComponents(path);
  for (size_t i = 1; i < parts.size(); ++i) {
    path.append({zef::pvPathPiece(parts[i].data(), parts[i].size())});
    WalkComponents(path);
  }
  if (codePage.codePage() == 0) CheckNormalized(path);
  return 0;
}
