// Where the root and the components of a normalized path text lie.
#ifndef ZEF_PATHS_PATH_COMPONENTS_H
#define ZEF_PATHS_PATH_COMPONENTS_H

#include <cstddef>

namespace zef {

// Bytes of the root prefix of a NUL-terminated text: 3 for "C:\", 2 for
// "C:", 1 for a single leading separator, the length of "\\server" for a
// server prefix, 0 for a relative path.
size_t PathRootLength(const char* text);

// Byte length of the component that starts at offset start of text. The
// root prefix is a component of its own; other components end before the
// next separator. At the terminating NUL the answer is 1 (and unused).
size_t PathComponentLength(const char* text, size_t start);

// Offset of the component after the one at start (of length length): past
// its last byte and every separator that follows. Stays at the NUL.
size_t NextPathComponent(const char* text, size_t start, size_t length);

}  // namespace zef

#endif
