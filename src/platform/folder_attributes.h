// What extraction gives a folder once its contents are written, and a
// restored link: its permission bits or attributes and its time, set
// through the held folder so that no link is followed.
#ifndef ZEF_PLATFORM_FOLDER_ATTRIBUTES_H
#define ZEF_PLATFORM_FOLDER_ATTRIBUTES_H

#include <cstdint>
#include <string>

#include "platform/held_folder.h"

namespace zef {

// A moment in UTC, to 1 ns.
struct UtcMoment {
  int64_t seconds = 0;  // since 1970-01-01 00:00:00 UTC
  uint32_t nanoseconds = 0;
};

// Gives the held folder itself the permission bits of mode (Linux) or the
// hidden (0x02) and system (0x04) attributes of dosAttributes (Windows),
// and, when time is not null, that last-write time (the last access stays
// as it is). False when something could not be set.
bool SetHeldFolderAttributes(const HeldFolder& folder, uint32_t mode, uint32_t dosAttributes,
                             const UtcMoment* time);

// Gives the link name in folder the last-write time, the link itself and
// never what it leads to. False when it cannot be set.
bool SetLinkTimeIn(const HeldFolder& folder, const std::string& name, const UtcMoment& time);

}  // namespace zef

#endif
