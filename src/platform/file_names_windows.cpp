/*
 * Applies the shared component check to each path on Windows.
 */
#include "platform/file_names.h"

namespace zef {

bool SystemRefusesNameIn(const std::string& path) { return PathHoldsNameWindowsRefuses(path); }

}  // namespace zef
