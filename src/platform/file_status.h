// What a build needs to know of a source before it opens it.
#ifndef ZEF_PLATFORM_FILE_STATUS_H
#define ZEF_PLATFORM_FILE_STATUS_H

#include <cstdint>
#include <ctime>
#include <string>

namespace zef {

struct FileStatus {
  uint32_t mode = 0;  // Unix form: file-type bits (0100000 file, 0040000 folder) and permissions
  bool isFolder = false;
  bool isRegular = false;
  // The last-write time in the broken-down local fields of
  // GetLastWriteLocalFields, taken by the same call.
  bool hasLastWrite = false;
  std::tm lastWriteLocalFields{};
  int64_t lastWriteUtcSeconds = 0;  // the same time, seconds since 1970 UTC
  uint64_t size = 0;                // bytes of a regular file
  // The MS-DOS attribute byte on Windows (read-only 0x01, hidden 0x02,
  // system 0x04, folder 0x10, archive 0x20); 0 elsewhere.
  uint32_t dosAttributes = 0;
};

// The status of what nativePath names, links followed. False, with errno
// set, when it cannot be examined (it does not exist, for instance).
bool GetFileStatus(const char* nativePath, FileStatus& status);

// The broken-down local fields (tm_year from 1900, tm_mon from 0) of the
// file's last-write time. False when the file cannot be found.
bool GetLastWriteLocalFields(const char* nativePath, std::tm& fields);

// When nativePath is itself a symbolic link: its target, and the link's own
// status (mode 0120777 and the like, its own last-write time). False when
// it is no link or cannot be read.
bool ReadSymbolicLink(const char* nativePath, std::string& target, FileStatus& status);

}  // namespace zef

#endif
