/*
 * Compares and searches byte text one character at a time, taking two characters as equal when
 * their folded keys are equal. One helper tests a character against a set, the other matches a
 * needle from a given position. Every search walks from the first byte of the text, because only
 * what comes before a byte tells whether it is a lead or a trail byte. Results are byte offsets,
 * or npos when nothing fits.
 */
#include "paths/mbcs_safe_string.h"

#include <cstring>

#include "hxpv/pv_path.h"

namespace zef {
namespace {

// True when the character at at (in a range ending at end) has the key of
// one of the characters of set.
bool InSet(const char* at, const char* end, const char* set, size_t setLength) {
  const pvFoldedChar key = pvFoldedCharAt(at, end);
  const char* set_end = set + setLength;
  for (const char* s = set; s < set_end; s += pvCharLength(s, set_end)) {
    if (pvFoldedCharAt(s, set_end) == key) return true;
  }
  return false;
}

// True when the needle's characters follow one another from at.
bool MatchesAt(const char* at, const char* end, const char* needle, size_t needleLength) {
  const char* needle_end = needle + needleLength;
  const char* p = at;
  for (const char* n = needle; n < needle_end; n += pvCharLength(n, needle_end)) {
    // The text ran out before the needle did: "ab" does not match the needle "abc".
    if (p >= end) return false;
    if (pvFoldedCharAt(p, end) != pvFoldedCharAt(n, needle_end)) return false;
    p += pvCharLength(p, end);
  }
  return true;
}

}  // namespace

// The result is 0 or 1 and gives no order, so it cannot serve for sorting.
int pvMBCSSafeString::compare(const char* bytes, size_type count, const char* literal) {
  const size_type literal_length = std::strlen(literal);
  const char* end = bytes + count;
  const char* literal_end = literal + literal_length;
  const char* p = bytes;
  const char* l = literal;
  while (p < end && l < literal_end) {
    if (pvFoldedCharAt(p, end) != pvFoldedCharAt(l, literal_end)) return 1;
    p += pvCharLength(p, end);
    l += pvCharLength(l, literal_end);
  }
  // Both sides must end together: a leftover on either one, as with "ab" against "abc", makes them
  // differ.
  return (p < end || l < literal_end) ? 1 : 0;
}

int pvMBCSSafeString::compare(size_type pos, size_type count, const char* literal) const {
  if (pos > text_.size()) pos = text_.size();
  // pos is cut first, so this subtraction cannot wrap. With 5 bytes, pos 3 and count npos, count
  // becomes 2.
  if (count > text_.size() - pos) count = text_.size() - pos;
  return compare(text_.data() + pos, count, literal);
}

pvMBCSSafeString::size_type pvMBCSSafeString::find(const char* needle, size_type needleLength,
                                                   size_type pos) const {
  if (pos >= text_.size()) return npos;
  const char* begin = text_.data();
  const char* end = begin + text_.size();
  // Character starts are counted from the beginning of the text, so a start
  // offset that falls on a trail byte never matches that trail byte.
  for (const char* p = begin; p < end; p += pvCharLength(p, end)) {
    if (static_cast<size_type>(p - begin) < pos) continue;
    // An empty needle matches at the first character tried.
    if (MatchesAt(p, end, needle, needleLength)) return static_cast<size_type>(p - begin);
  }
  return npos;
}

pvMBCSSafeString::size_type pvMBCSSafeString::find_first_not_of(const char* set,
                                                                size_type pos) const {
  if (pos >= text_.size()) return npos;
  const size_t set_length = std::strlen(set);
  const char* begin = text_.data();
  const char* end = begin + text_.size();
  for (const char* p = begin; p < end; p += pvCharLength(p, end)) {
    if (static_cast<size_type>(p - begin) < pos) continue;
    if (!InSet(p, end, set, set_length)) return static_cast<size_type>(p - begin);
  }
  return npos;
}

pvMBCSSafeString::size_type pvMBCSSafeString::findLast(const char* set, size_type setLength,
                                                       bool inSet, size_type pos) const {
  // npos is handled apart because npos + 1 would wrap to 0. With 5 bytes and pos 2 the limit is 3,
  // so offsets 0 to 2 are looked at.
  const size_type limit = (pos == npos || pos >= text_.size()) ? text_.size() : pos + 1;
  const char* begin = text_.data();
  const char* end = begin + limit;
  size_type found = npos;
  for (const char* p = begin; p < end; p += pvCharLength(p, end)) {
    if (InSet(p, end, set, setLength) == inSet) found = static_cast<size_type>(p - begin);
  }
  return found;
}

pvMBCSSafeString::size_type pvMBCSSafeString::find_last_not_of(const char* set,
                                                               size_type pos) const {
  return findLast(set, std::strlen(set), false, pos);
}

pvMBCSSafeString::size_type pvMBCSSafeString::find_last_of(char c, size_type pos) const {
  return findLast(&c, 1, true, pos);
}

}  // namespace zef
