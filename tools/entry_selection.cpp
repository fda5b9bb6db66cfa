#include "entry_selection.h"

#include <cstdint>

#include "platform/code_page.h"

namespace zef::tool {
namespace {

// Windows paths take '\' for a separator: it escapes nothing there.
#ifdef _WIN32
constexpr bool kBackslashEscapes = false;
#else
constexpr bool kBackslashEscapes = true;
#endif

// How the code page in force cuts text into characters, read once per
// match: a double-byte character of the code page, a whole UTF-8 sequence
// under UTF-8, else one byte. A sequence cut short or malformed counts
// byte by byte.
class Characters {
 public:
  Characters() : utf8_(CodePageIsUtf8()), codePage_(CurrentCodePage()) {}

  size_t LengthAt(const std::string& text, size_t at) const {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (!utf8_) return IsLeadByteInCodePage(codePage_, lead) && at + 1 < text.size() ? 2 : 1;
    const size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                                                         : 1;
    if (at + length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    }
    return length;
  }

  // The character at text[at] as a number that keeps the order of the
  // code page (for ranges), and its length.
  uint32_t CodeAt(const std::string& text, size_t at, size_t* length) const {
    *length = LengthAt(text, at);
    uint32_t code = 0;
    for (size_t i = 0; i < *length; ++i)
      code = code << 8 | static_cast<unsigned char>(text[at + i]);
    return code;
  }

 private:
  bool utf8_;
  int codePage_;
};

bool IsEscape(const std::string& pattern, size_t p) {
  return kBackslashEscapes && pattern[p] == '\\' && p + 1 < pattern.size();
}

// Matches one [...] set at pattern[p] against the character c; p moves past
// the set. False with p unchanged when the set is not closed (then '[' is
// literal).
bool MatchSet(const Characters& chars, const std::string& pattern, size_t& p, uint32_t c,
              bool& matched) {
  size_t i = p + 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool found = false;
  bool first = true;
  while (i < pattern.size() && (first || pattern[i] != ']')) {
    first = false;
    if (IsEscape(pattern, i)) ++i;
    size_t length = 0;
    const uint32_t low = chars.CodeAt(pattern, i, &length);
    i += length;
    uint32_t high = low;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      ++i;
      if (IsEscape(pattern, i)) ++i;
      high = chars.CodeAt(pattern, i, &length);
      i += length;
    }
    if (c >= low && c <= high) found = true;
  }
  if (i >= pattern.size()) return false;
  p = i + 1;
  matched = found != negated;
  return true;
}

}  // namespace

bool HasWildcards(const std::string& pattern) {
  const Characters chars;
  for (size_t i = 0; i < pattern.size(); i += chars.LengthAt(pattern, i)) {
    if (IsEscape(pattern, i)) {
      ++i;
    } else if (pattern[i] == '*' || pattern[i] == '?' || pattern[i] == '[') {
      return true;
    }
  }
  return false;
}

bool MatchPattern(const std::string& pattern, const std::string& text) {
  // Iterative with one backtrack point for the last '*': linear in
  // practice, never exponential. p and t always stand at the start of a
  // character.
  const Characters chars;
  size_t p = 0, t = 0;
  size_t starP = std::string::npos, starT = 0;
  while (t < text.size()) {
    size_t textLength = 0;
    const uint32_t textChar = chars.CodeAt(text, t, &textLength);
    if (p < pattern.size()) {
      const char pc = pattern[p];
      if (pc == '*') {
        starP = ++p;
        starT = t;
        continue;
      }
      if (pc == '?') {
        ++p;
        t += textLength;
        continue;
      }
      if (pc == '[') {
        size_t next = p;
        bool matched = false;
        if (MatchSet(chars, pattern, next, textChar, matched)) {
          if (matched) {
            p = next;
            t += textLength;
            continue;
          }
        } else if (text[t] == '[') {
          ++p;
          ++t;
          continue;
        }
      } else {
        const size_t at = IsEscape(pattern, p) ? p + 1 : p;
        size_t patternLength = 0;
        if (chars.CodeAt(pattern, at, &patternLength) == textChar && patternLength == textLength) {
          p = at + patternLength;
          t += textLength;
          continue;
        }
      }
    }
    if (starP == std::string::npos) return false;
    p = starP;
    starT += chars.LengthAt(text, starT);
    t = starT;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool Excluded(const std::string& pattern, const std::string& name) {
  if (MatchPattern(pattern, name)) return true;
  // The size test keeps a bare "/" from being matched as an empty name.
  return name.size() > 1 && name.back() == '/' &&
         MatchPattern(pattern, name.substr(0, name.size() - 1));
}

}  // namespace zef::tool
