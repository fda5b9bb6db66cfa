#include "platform/file_names.h"

namespace zef {

// Every byte but '/' and NUL may stand in a name, and no name is a device.
bool SystemRefusesNameIn(const std::string& /*path*/) { return false; }

}  // namespace zef
