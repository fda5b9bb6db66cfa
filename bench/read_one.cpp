// The single-entry read as a host calls it, and nothing else: reads the
// named entry of the archive into memory and throws it away. The benchmark
// sets it beside zef cat, which must also list the archive to learn the
// entry's length.
#include <cstdlib>

#include "zefarchiver/reader.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  void* data = nullptr;
  if (!ReadOneFileFromZef(argv[1], argv[2], &data)) return 1;
  std::free(data);
  return 0;
}
