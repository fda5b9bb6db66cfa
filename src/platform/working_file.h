// The file an archive is written to before it takes its name: a new file
// next to the target, renamed over the target only once the archive is
// complete. A failed build therefore never leaves a partial archive under
// the name and never spoils a file that was there before.
#ifndef ZEF_PLATFORM_WORKING_FILE_H
#define ZEF_PLATFORM_WORKING_FILE_H

#include <cstdio>
#include <string>

namespace zef {

// How a named working file's name begins: ".zef-<pid>-". A host that is
// interrupted during a build removes the files of its own process that
// begin so.
inline std::string WorkingFileNamePrefix(long processId) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, ".zef-%ld-", processId);
  return prefix;
}

// The process whose build made a working file of that name: ".zef-<pid>-<n>.tmp", or
// ".zef-<pid>-link.tmp" for the name an unnamed file takes on its way to
// the archive's. False for any other name.
inline bool WorkingFileProcessId(const std::string& name, long& processId) {
  static const std::string kStart = ".zef-";
  static const std::string kEnd = ".tmp";
  if (name.size() <= kStart.size() + kEnd.size() || name.compare(0, kStart.size(), kStart) != 0 ||
      name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
    return false;
  const auto digitsFrom = [&name](size_t at, size_t end) {
    size_t i = at;
    while (i < end && name[i] >= '0' && name[i] <= '9') ++i;
    return i - at;
  };
  const size_t end = name.size() - kEnd.size();
  const size_t pidDigits = digitsFrom(kStart.size(), end);
  const size_t dash = kStart.size() + pidDigits;
  if (pidDigits == 0 || pidDigits > 9 || dash >= end || name[dash] != '-') return false;
  const std::string rest = name.substr(dash + 1, end - dash - 1);
  if (rest != "link" && (rest.empty() || digitsFrom(dash + 1, end) != rest.size())) return false;
  processId = std::stol(name.substr(kStart.size(), pidDigits));
  return true;
}

enum class TargetState {
  Absent,       // nothing under the name yet
  Replaceable,  // a file the process may overwrite
  Refused,      // a folder, or a file the process may not write
  Special,      // a device, pipe or socket the process may write
};

// The file that links under path lead to (which may not exist yet), so
// that an archive replaces or creates that file and the links stay, as
// writing through them would; path itself when it is no link, or when the
// links go round in a loop.
std::string FollowLinks(const std::string& path);

// What is under targetPath (native form) now.
TargetState ExamineTarget(const std::string& targetPath);

// Creates a new empty file in the folder of targetPath and returns its name,
// or "" when the folder takes no new file. Where the file system allows it
// the file has no name in the folder until it is committed (a name of the
// process's own reaches it), so that nothing is left of an interrupted
// build; otherwise it is named ".zef-<pid>-<n>.tmp". The file gets the permission bits
// of an existing regular file under targetPath, the default ones otherwise.
std::string CreateWorkingFile(const std::string& targetPath);

// Gives workingPath the name targetPath, replacing the file there. A
// working path equal to the target is already in place.
bool CommitWorkingFile(const std::string& workingPath, const std::string& targetPath);

// Removes a working file that is not committed; false when it stays.
bool RemoveWorkingFile(const std::string& workingPath);

// Cuts a working file that could not be removed to length 0. An archive
// rewritten in place lives in a folder that may refuse the removal; empty,
// it keeps nothing partly written under the name.
void EmptyWorkingFile(const std::string& workingPath);

}  // namespace zef

#endif
