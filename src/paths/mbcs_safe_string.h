// A byte string in the process's multibyte code page whose searches step
// from character to character, so a double-byte character is never split
// and its trail byte is never matched on its own. Matching ignores letter
// case and takes '/' and '\' as the same character.
// The pv names are those the types had in libpv, the closed path library they came with.
#ifndef ZEF_PATHS_MBCS_SAFE_STRING_H
#define ZEF_PATHS_MBCS_SAFE_STRING_H

#include <string>

namespace zef {

class pvMBCSSafeString {
 public:
  using size_type = std::string::size_type;
  static constexpr size_type npos = std::string::npos;

  const std::string& str() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  size_type size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char operator[](size_type pos) const { return text_[pos]; }

  // 0 when the count bytes at bytes and the NUL-terminated literal hold the
  // same characters; nonzero otherwise.
  static int compare(const char* bytes, size_type count, const char* literal);
  // The same over the count bytes from pos, cut at the end of the text.
  int compare(size_type pos, size_type count, const char* literal) const;
  int compare(const char* literal) const { return compare(size_type{0}, npos, literal); }

  // Offset of the first character at or after pos where the needle's
  // characters follow one another; npos when there is none.
  size_type find(const char* needle, size_type needleLength, size_type pos = 0) const;
  size_type find(char c, size_type pos = 0) const { return find(&c, 1, pos); }

  // Offset of the first character at or after pos that is not in set.
  size_type find_first_not_of(const char* set, size_type pos = 0) const;
  // Offset (of the lead byte, for a double-byte character) of the last
  // character that is not in set, looking at the bytes up to and including
  // pos, or at the whole text when pos is npos or past the end.
  size_type find_last_not_of(const char* set, size_type pos = npos) const;
  // The same for the last character equal to c.
  size_type find_last_of(char c, size_type pos = npos) const;

 protected:
  std::string text_;

 private:
  size_type findLast(const char* set, size_type setLength, bool inSet, size_type pos) const;
};

}  // namespace zef

#endif
