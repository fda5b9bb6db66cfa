/*
 * Sets the permission bits and modification time of a folder through its open descriptor, and the
 * time of a link by name relative to such a descriptor, so neither walks the folder's path again.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "platform/folder_attributes.h"

namespace zef {
namespace {

// The access time is left alone, the modification time set.
void TimesOf(const UtcMoment& time, timespec times[2]) {
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(time.seconds);
  times[1].tv_nsec = static_cast<long>(time.nanoseconds);
}

}  // namespace

bool SetHeldFolderAttributes(const HeldFolder& folder, uint32_t mode, uint32_t /*dosAttributes*/,
                             const UtcMoment* time) {
  const int fd = static_cast<int>(folder.descriptor());
  // Only permission, set-id and sticky bits pass: 040755 becomes 0755.
  bool done = fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0;
  if (time != nullptr) {
    timespec times[2];
    TimesOf(*time, times);
    // The time is tried even after a refused mode.
    done = futimens(fd, times) == 0 && done;
  }
  return done;
}

bool SetLinkTimeIn(const HeldFolder& folder, const std::string& name, const UtcMoment& time) {
  timespec times[2];
  TimesOf(time, times);
  return utimensat(static_cast<int>(folder.descriptor()), name.c_str(), times,
                   AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace zef
