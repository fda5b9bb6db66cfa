// An open regular file addressed by offset: what the archive's buffered file
// reads and writes through. Reads and writes are retried when a signal
// interrupts them.
#ifndef ZEF_PLATFORM_NATIVE_FILE_H
#define ZEF_PLATFORM_NATIVE_FILE_H

#include <cstddef>
#include <cstdint>

namespace zef {

// A file descriptor on Linux, a HANDLE on Windows.
using NativeFile = intptr_t;
constexpr NativeFile kNoNativeFile = -1;

enum class NativeFileAccess { kRead, kReadWrite, kCreate };

// Opens the regular file at nativePath (kCreate creates or truncates it);
// kNoNativeFile when it cannot be opened or names a folder.
NativeFile OpenNativeFile(const char* nativePath, NativeFileAccess access);

// A second handle on the same open file, closed on its own; kNoNativeFile
// when none can be had. Its reads are positioned, so the two may read
// from different threads.
NativeFile DuplicateNativeFile(NativeFile file);

// False when the close reported a failure (data not written after all).
bool CloseNativeFile(NativeFile file);

// Bytes read at offset (0 at the end of the file), or -1 after an error.
int64_t ReadNativeFileAt(NativeFile file, void* buffer, size_t size, uint64_t offset);

// Bytes written at offset (possibly fewer than size), or -1 after an error.
int64_t WriteNativeFileAt(NativeFile file, const void* buffer, size_t size, uint64_t offset);

// Bytes written where the file is (possibly fewer than size), or -1 after
// an error: for a pipe or a device, which have no offsets.
int64_t WriteNativeFile(NativeFile file, const void* buffer, size_t size);

// The file's size in bytes; false when it cannot be read.
bool NativeFileSize(NativeFile file, uint64_t& size);

}  // namespace zef

#endif
