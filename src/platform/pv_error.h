// System error texts in the form the path-services layer hands them out.
// The pv names are those of libpv, the closed path-services library this file stands in for.
#ifndef ZEF_PLATFORM_PV_ERROR_H
#define ZEF_PLATFORM_PV_ERROR_H

#include <cstdint>
#include <string>

namespace zef {

// The code that asks for the calling thread's last error.
constexpr uint32_t kPvLastError = 0xFFFFFFFF;

// The system's text for an error number. kPvLastError stands for the error
// the last failed system call left in errno (Linux keeps no separate
// last-error code). errno is left as it was.
std::string pvGetWinErrorMessage(uint32_t code);

}  // namespace zef

#endif
