// What a host walking a source tree asks of the file system: which file a
// name is, and what a folder holds. Used by zef, not by the library.
#ifndef ZEF_TOOLS_PLATFORM_SOURCE_WALK_H
#define ZEF_TOOLS_PLATFORM_SOURCE_WALK_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zef {

struct SourceStatus {
  bool isFolder = false;
  bool isRegular = false;
  uint64_t size = 0;
  uint64_t device = 0;  // with inode: which file or folder it is
  uint64_t inode = 0;
  bool isLink = false;  // only from GetLinkStatus
};

// The status of what path names, links followed. False, with the system's
// reason in reason, when it cannot be examined.
bool GetSourceStatus(const std::string& path, SourceStatus& status, std::string& reason);

// When path itself is a symbolic link: its status, not followed (isLink
// set, size the length of its target). False for anything else.
bool GetLinkStatus(const std::string& path, SourceStatus& status);

// The names in the folder at path, "." and ".." left out, in no particular
// order. False, with the reason, when the folder cannot be read. A name the
// process's code page cannot hold (on Windows) is not among names: it goes
// to unstorable, with '?' for each character the code page lacks.
bool ListFolder(const std::string& path, std::vector<std::string>& names, std::string& reason,
                std::vector<std::string>* unstorable = nullptr);

// Whether the file at path opens for reading (it is closed again at once):
// false, with the system's reason, when the process may not read it.
bool CanReadFile(const std::string& path, std::string& reason);

// Gives the calling thread a table of open files of its own: threads that
// each open and close many files (to see whether they can be read) would
// otherwise all wait on the lock of the process's one table. Where the
// system has no such thing, or refuses, nothing changes.
void UseOwnFileTable();

// Which file or folder it is: device and inode (volume and file index on
// Windows).
using FileIdentity = std::pair<uint64_t, uint64_t>;

// The folder at path and every folder above it up to the file system's
// root, as they are on disk (links resolved): a link that leads to one of
// them leads back up. Ends early at a folder that cannot be looked into.
std::vector<FileIdentity> FoldersUpToRoot(const std::string& path);

// Where the separator after position from in a path of the host is (npos
// when there is none): '/' on Linux; '/' or '\' on Windows, where a '\'
// that is the trail byte of a double-byte character is no separator.
size_t NextHostSeparator(const std::string& path, size_t from);

// The length of a drive in front of a host path ("C:" on Windows), which
// an entry name does not keep; 0 on Linux.
size_t HostDriveLength(const std::string& path);

// True when a path found on disk holds a '\' that is part of a name, which
// the library would take for a separator: possible on Linux (a trail byte
// of a double-byte character of the process's code page is no '\'), never
// on Windows, where '\' always separates (and may be a trail byte).
bool HasBackslashInName(const std::string& path);

}  // namespace zef

#endif
