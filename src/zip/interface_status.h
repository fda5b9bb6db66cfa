// What the exported reader and writer (ZEFArchReader, ZEFArchWriter) answer:
// the container's statuses as numbers, and the drivers' own results. Hosts
// have always seen these numbers, so they stay; where two meanings share a
// number, each has a name of its own.
#ifndef ZEF_ZIP_INTERFACE_STATUS_H
#define ZEF_ZIP_INTERFACE_STATUS_H

#include <cstdint>

#include "zip/zip_status.h"

namespace zef {

// The one place a container status becomes a number.
constexpr int32_t InterfaceStatus(ZipStatus status) { return static_cast<int32_t>(status); }

constexpr int32_t kInterfaceOk = InterfaceStatus(ZipStatus::kOk);
constexpr int32_t kInterfaceEndOfList = InterfaceStatus(ZipStatus::kEndOfList);

// The reader's results beyond the container's.
enum : int32_t {
  UNZIPDRIVER_ENTRY_NOT_FOUND = 2,
  UNZIPDRIVER_ENTRY_FAILED = 1,  // ExtractEntry: found, not extracted (reported)
  // The number of ZEFREADER_NO_SOURCE, a source the writer cannot open.
  UNZIPDRIVER_CANNOT_OPEN_TARGET = -1000,
  // The number of ZipStatus::kIoError.
  UNZIPDRIVER_WRITE_FAILED = -1,
};

// The writer's result when an entry's data could not be read or written (a
// message said why): the number of ZipStatus::kIoError.
enum : int32_t { ZIPDRIVER_ENTRY_DATA_FAILED = -1 };

}  // namespace zef

#endif
