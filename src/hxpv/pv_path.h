// Character tests of the path-services layer: separators, double-byte lead
// bytes of the current code page, and the comparison key of a character.
// The pv names are those of libpv, the closed path-services library this file stands in for.
#ifndef ZEF_HXPV_PV_PATH_H
#define ZEF_HXPV_PV_PATH_H

#include <cstddef>
#include <cstdint>

namespace zef {

// '\' and '/' separate path components; no other byte does (NUL included).
bool pvIsPathSep(int byte);

// True for the lead bytes of double-byte characters in the current code page.
bool pvIsMultiByteLead(unsigned char byte);

// Bytes taken by the character at `at` in the range that ends before `end`:
// 2 for a lead byte with its trail byte, else 1 (a lead byte that is the
// last byte of the range stands alone).
size_t pvCharLength(const char* at, const char* end);

// The last byte of the last character in [first, last] (both inclusive)
// that is not a separator; for a double-byte character that is its trail
// byte. Null when there is none or last is before first. Characters are
// counted from first, so a trail byte is never taken for a separator.
const char* pvFindLastNotSep(const char* first, const char* last);

// Key under which two characters compare equal: a single byte folds to
// lower case with '/' taken as '\'; a double-byte character is only equal to
// itself; a lone lead byte at the end of the range has a key of its own.
using pvFoldedChar = uint32_t;
pvFoldedChar pvFoldedCharAt(const char* at, const char* end);

}  // namespace zef

#endif
