// Paths as byte strings of the process's code page, joined and cut by
// characters. A byte after a lead byte belongs to its character whatever
// its value, and only a scan from the first byte knows which bytes are
// lead bytes: the last byte of "ソ" (0x83 0x5C in code page 932) is no '\'.
#ifndef ZEF_PLATFORM_CODE_PAGE_PATH_H
#define ZEF_PLATFORM_CODE_PAGE_PATH_H

#include <cstddef>
#include <string>

namespace zef {

// Bytes taken by the character at `at` in the range that ends before end:
// 2 for a lead byte of the current code page with a byte after it in the
// range, else 1.
size_t CharacterLengthIn(const char* at, const char* end);

// CharacterLengthIn in codePage (as CurrentCodePage gives it), for scans
// that ask for the code page once.
size_t CharacterLengthInCodePage(int codePage, const char* at, const char* end);

// CharacterLengthIn for the character at offset at of text.
size_t CharacterLengthAt(const std::string& text, size_t at);

// True when the last character of path is '/' or '\'.
bool EndsWithSeparator(const std::string& path);

// Drops the separators that end path, leaving at least keep bytes ("/"
// stays "/" with keep 1).
void DropTrailingSeparators(std::string& path, size_t keep = 1);

// folder and name with separator between them; none is added after an
// empty folder or one that already ends in a separator.
std::string JoinPath(const std::string& folder, const std::string& name, char separator);

// Offset of the first '/' or '\' at or after from that is not the second
// byte of a character (npos when there is none). from starts a character:
// 0, or the offset after a separator.
size_t NextSeparator(const std::string& path, size_t from = 0);

// Offset of what follows the last '/' or '\' of path: its last component
// (0 when there is no separator).
size_t LastComponentStart(const std::string& path);

// True when the first length bytes of a and b are the same characters up
// to the case of ASCII letters: the second byte of a double-byte character
// is compared exactly (ア 0x83 0x41 and ヂ 0x83 0x61 differ).
bool EqualsIgnoringAsciiCaseByCharacters(const char* a, const char* b, size_t length);

}  // namespace zef

#endif
