// Opening a source of a build as a standard stream, by the name the
// library holds (in the process's code page).
#ifndef ZEF_PLATFORM_FILE_STREAM_H
#define ZEF_PLATFORM_FILE_STREAM_H

#include <fstream>
#include <string>

namespace zef {

// Opens nativePath for binary reading into stream; false when it does not
// open (errno then says why).
bool OpenInputStream(std::ifstream& stream, const std::string& nativePath);

}  // namespace zef

#endif
