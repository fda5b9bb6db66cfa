// Where an entry lands: the last component of a path and the test that keeps
// every entry inside the extraction folder.
#ifndef ZEF_EXTRACT_ENTRY_PATH_H
#define ZEF_EXTRACT_ENTRY_PATH_H

#include <cstddef>
#include <string>

#include "zip/zip_records.h"

namespace zef {

enum class EntryKind { kFile, kFolder, kLink };

// What an entry becomes. A folder: its name ends with a separator
// (lastComponent is ""), or it holds nothing and its attributes say folder,
// in MS-DOS form (0x10) or as a Unix mode. A link: a Unix link mode
// (0120000) in the high half of the external attributes.
EntryKind KindOfEntry(const ZipEntryInfo& info, const std::string& lastComponent);

// A link target as long as this is refused: no system takes one.
constexpr size_t kLongestLinkTarget = 4096;

// True when a link placed depth folders below the extraction folder may
// lead to target: relative, not empty, and, read from the link's own folder,
// never above the extraction folder. ".." may only lead the target (what
// follows a name could pass through another link); '\' counts as a
// separator too.
bool IsContainedLinkTarget(const std::string& target, size_t depth);

// Offset of the part of path behind its last '/' or '\' (0 when there is no
// separator). In a double-byte code page the trail byte of a character is
// never taken for a separator.
size_t LastComponentOffset(const std::string& path);

// True when an entry of this name stays inside the folder it is extracted
// to: not absolute ('/', '\' or a drive such as C: in front), and no ".."
// component between any mix of '/' and '\'.
bool IsContainedEntryName(const std::string& name);

// True when the system would not keep what an entry is written under: a
// component Windows takes for a device or a stream, holds a character it
// forbids, or ends in a dot or blank (on Windows only). written is the
// target path from the extraction folder's last separator on (an entry's
// first component may go on a folder given as a plain prefix); with
// usePaths every component of it counts, else only the last one.
bool IsNameTheSystemRefuses(const std::string& written, bool usePaths);

// The name a file entry is written under: the entry's name, except that a
// last component "." (a/.), which would name the folder it stands in,
// becomes "_" (a/_), as unzip writes it. A folder entry's name (ending in a
// separator) is unchanged.
std::string NameAsWritten(const std::string& entryName);

// True when a file can be written under this name alone (the target when the
// entry's folders are not used): not empty, "." or "..".
bool IsUsableFileName(const std::string& lastComponent);

}  // namespace zef

#endif
