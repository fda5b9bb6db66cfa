// Normalizers of the path string: every change of a path's text passes
// through one, so the text is always in its normalized form.
// The pv names are those the types had in libpv, the closed path library they came with.
#ifndef ZEF_PATHS_PATH_NORMALIZER_H
#define ZEF_PATHS_PATH_NORMALIZER_H

#include <cstddef>
#include <string>

#include "hxpv/hx_multibyte.h"
#include "hxpv/pv_path.h"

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

  // One pass over the characters gives what repeated searches for the next
  // '\' key would give, in linear time: a '/' or '\' that is not a trail
  // byte becomes '\'.
  static void TurnSlashesIntoBackslashes(Path& path) {
    std::string& text = path.text_;
    if (text.find('/') == std::string::npos || text.empty()) return;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin; p < end; p += pvCharLength(p, end)) {
      if (IsSeparatorKey(p, end)) text[static_cast<size_t>(p - begin)] = '\\';
    }
  }

  // A pair of '\' keys whose first character does not start the text loses
  // its first byte, until no such pair is left: a run shrinks to one, a
  // leading run to two. Built in one pass rather than by repeated erases.
  static void ShrinkSeparatorRuns(Path& path) {
    std::string& text = path.text_;
    if (text.find("\\\\") == std::string::npos || text.size() <= 1) return;
    const char* const end = text.data() + text.size();
    std::string shrunk;
    shrunk.reserve(text.size());
    for (const char* p = text.data(); p < end;) {
      const size_t length = pvCharLength(p, end);
      const char* next = p + length;
      const bool dropped =
          !shrunk.empty() && IsSeparatorKey(p, end) && next < end && IsSeparatorKey(next, end);
      if (!dropped) shrunk.append(p, length);
      p = next;
    }
    text.swap(shrunk);
  }

  static bool IsSeparatorKey(const char* at, const char* end) {
    return pvFoldedCharAt(at, end) == static_cast<pvFoldedChar>('\\');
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
