// Where an entry lands: the last component of a path and the test that keeps
// every entry inside the extraction folder.
#ifndef ZEF_EXTRACT_ENTRY_PATH_H
#define ZEF_EXTRACT_ENTRY_PATH_H

#include <cstddef>
#include <string>

namespace zef {

// Offset of the part of path behind its last '/' or '\' (0 when there is no
// separator). In a double-byte code page the trail byte of a character is
// never taken for a separator.
size_t LastComponentOffset(const std::string& path);

// True when an entry of this name stays inside the folder it is extracted
// to: not absolute ('/', '\' or a drive such as C: in front), and no ".."
// component between any mix of '/' and '\'.
bool IsContainedEntryName(const std::string& name);

// True when a file can be written under this name alone (the target when the
// entry's folders are not used): not empty, "." or "..".
bool IsUsableFileName(const std::string& lastComponent);

}  // namespace zef

#endif
