// The process's file-creation mask (umask), which the permission bits of
// entries without a Unix mode are given less of.
#ifndef ZEF_PLATFORM_CREATION_MASK_H
#define ZEF_PLATFORM_CREATION_MASK_H

#include <cstdint>

namespace zef {

// The umask on Linux, read without changing it where the system lets it
// be read; 0 on Windows, where files have no permission bits to mask.
uint32_t FileCreationMask();

}  // namespace zef

#endif
