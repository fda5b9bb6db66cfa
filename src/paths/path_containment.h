// Whether a relative path stays below the folder it is taken from, read the
// way folder creation and the file system read it.
#ifndef ZEF_PATHS_PATH_CONTAINMENT_H
#define ZEF_PATHS_PATH_CONTAINMENT_H

#include <string>

namespace zef {

// False when any reading of path could reach above its start or leave it:
// a root (a separator, a drive such as "C:"), or a ".." component. Every
// '/' and '\' byte counts as a separator, trail bytes included (the file
// system sees them so), and blanks are trimmed from both ends of each
// component first, because zefMakeDir trims the text and every prefix it
// builds (" ../x" and ".. /x" both become "..\x" there).
bool StaysBelowItsStart(const std::string& path);

}  // namespace zef

#endif
