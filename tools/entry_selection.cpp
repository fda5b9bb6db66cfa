/*
 * Tests entry names against shell-style patterns. MatchPattern walks pattern and text together
 * with two indexes and hands each '[' to MatchSet, which tests one byte against the set and moves
 * the pattern index past it. Excluded runs the same match up to twice, the second time without a
 * folder's final slash. HasWildcards only scans the pattern.
 */
#include "entry_selection.h"

namespace zef::tool {
namespace {

// Matches one [...] set at pattern[p] against c; p moves past the set.
// False with p unchanged when the set is not closed (then '[' is literal).
bool MatchSet(const std::string& pattern, size_t& p, unsigned char c, bool& matched) {
  size_t i = p + 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool found = false;
  // A ']' in first place is a member, not the end: "[]a]" accepts ']' or 'a'.
  bool first = true;
  while (i < pattern.size() && (first || pattern[i] != ']')) {
    first = false;
    unsigned char low = static_cast<unsigned char>(pattern[i]);
    if (low == '\\' && i + 1 < pattern.size()) low = static_cast<unsigned char>(pattern[++i]);
    unsigned char high = low;
    // A '-' just before the closing ']' is an ordinary member, so "[a-]" accepts 'a' or '-'.
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = static_cast<unsigned char>(pattern[i + 2]);
      i += 2;
    }
    if (c >= low && c <= high) found = true;
    ++i;
  }
  if (i >= pattern.size()) return false;
  p = i + 1;
  matched = found != negated;
  return true;
}

}  // namespace

bool HasWildcards(const std::string& pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      ++i;
    } else if (pattern[i] == '*' || pattern[i] == '?' || pattern[i] == '[') {
      return true;
    }
  }
  return false;
}

bool MatchPattern(const std::string& pattern, const std::string& text) {
  // Iterative with one backtrack point for the last '*': linear in
  // practice, never exponential.
  size_t p = 0, t = 0;
  size_t starP = std::string::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char pc = pattern[p];
      if (pc == '*') {
        starP = ++p;
        starT = t;
        continue;
      }
      if (pc == '?') {
        ++p;
        ++t;
        continue;
      }
      if (pc == '[') {
        size_t next = p;
        bool matched = false;
        if (MatchSet(pattern, next, static_cast<unsigned char>(text[t]), matched)) {
          if (matched) {
            p = next;
            ++t;
            continue;
          }
        } else if (text[t] == '[') {
          ++p;
          ++t;
          continue;
        }
      } else {
        // A backslash that ends the pattern has nothing to escape and matches a backslash itself.
        const bool escaped = pc == '\\' && p + 1 < pattern.size();
        const char literal = escaped ? pattern[p + 1] : pc;
        if (literal == text[t]) {
          p += escaped ? 2 : 1;
          ++t;
          continue;
        }
      }
    }
    if (starP == std::string::npos) return false;
    // The last '*' takes one byte more and the pattern resumes just after it. With "*ab" on "aab",
    // 'b' fails at index 1, so starT goes from 0 to 1 and "ab" then matches.
    p = starP;
    t = ++starT;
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
