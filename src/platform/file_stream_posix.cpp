/*
 * Opens the name's bytes as they are, without converting them.
 */
#include "platform/file_stream.h"

namespace zef {

bool OpenInputStream(std::ifstream& stream, const std::string& nativePath) {
  stream.open(nativePath, std::ios::in | std::ios::binary);
  return stream.is_open();
}

}  // namespace zef
