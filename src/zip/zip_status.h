// Statuses of the ZIP container; zlib's negative codes may also pass through.
#ifndef ZEF_ZIP_ZIP_STATUS_H
#define ZEF_ZIP_ZIP_STATUS_H

#include <cstdint>

namespace zef {

enum : int32_t {
  ZIPSTATUS_OK = 0,
  ZIPSTATUS_IO_ERROR = -1,
  ZIPSTATUS_END_OF_LIST = -100,
  ZIPSTATUS_PARAM_ERROR = -102,
  ZIPSTATUS_BAD_ARCHIVE = -103,
  ZIPSTATUS_INTERNAL_ERROR = -104,
  ZIPSTATUS_CRC_ERROR = -105,
};

}  // namespace zef

#endif
