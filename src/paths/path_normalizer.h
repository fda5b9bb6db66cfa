// Normalizers of the path string: every change of a path's text passes
// through one, so the text is always in its normalized form.
#ifndef ZEF_PATHS_PATH_NORMALIZER_H
#define ZEF_PATHS_PATH_NORMALIZER_H

#include <cstddef>

#include "platform/hx_multibyte.h"

namespace zef {

// The bytes the normalizer trims from both ends of a path.
inline constexpr const char kPathWhitespace[] = " \t\v\b\n\r\f";

template <class Path>
class pvStringNormalizer {
 public:
  virtual ~pvStringNormalizer() = default;
  // Replaces the path's text with count bytes and normalizes it.
  virtual void assign(Path& path, const char* bytes, size_t count) = 0;
  virtual void normalize(Path& path) = 0;
};

// '/' becomes '\', separator runs shrink to one (a leading pair, the server
// prefix, stays two), and outer whitespace goes. "." and "..", a trailing
// separator, letter case and drive letters are left as they are.
template <class Path>
class pvWellFormedPathNormalizer : public pvStringNormalizer<Path> {
 public:
  void assign(Path& path, const char* bytes, size_t count) override {
    path.text_.assign(bytes, count);
    this->normalize(path);
  }

  void normalize(Path& path) override {
    // The path has no normalizer attached while this runs: its erase calls
    // are plain edits.
    TurnSlashesIntoBackslashes(path);
    ShrinkSeparatorRuns(path);
    TrimLeadingWhitespace(path);
    TrimTrailingWhitespace(path);
  }

 private:
  static constexpr const char* kWhitespace = kPathWhitespace;

  static void TurnSlashesIntoBackslashes(Path& path) {
    if (path.text_.find('/') == Path::npos || path.empty()) return;
    for (size_t pos = 0; pos < path.size();) {
      const size_t found = path.find('\\', pos);
      if (found == Path::npos) break;
      path.text_[found] = '\\';
      pos = found + 1;
    }
  }

  static void ShrinkSeparatorRuns(Path& path) {
    if (path.text_.find("\\\\") == Path::npos || path.size() <= 1) return;
    // Searching from offset 1 keeps a leading pair: the server prefix.
    for (size_t pos = 1; pos < path.size();) {
      const size_t found = path.find("\\\\", 2, pos);
      if (found == Path::npos) break;
      path.erase(found, 1);
      pos = found;
    }
  }

  static void TrimLeadingWhitespace(Path& path) {
    const size_t first = path.find_first_not_of(kWhitespace);
    path.erase(0, first == Path::npos ? path.size() : first);
  }

  static void TrimTrailingWhitespace(Path& path) {
    if (path.empty() || !IsWhitespace(path[path.size() - 1])) return;
    const size_t last = path.find_last_not_of(kWhitespace);
    if (last == Path::npos) {
      path.erase(0, path.size());
      return;
    }
    size_t end = last + 1;
    if (hxIsMultiByteLead(static_cast<unsigned char>(path[last])) && end < path.size()) ++end;
    path.erase(end, path.size() - end);
  }

  static bool IsWhitespace(char byte) {
    for (const char* w = kWhitespace; *w != '\0'; ++w) {
      if (*w == byte) return true;
    }
    return false;
  }
};

}  // namespace zef

#endif
