// File services the extraction relies on, in the shape the library's callers
// expect from the Windows calls they replace. Every path is a library path
// ('\' or '/' separators) and goes through NativePath.
#ifndef ZEF_PLATFORM_FILE_OPS_H
#define ZEF_PLATFORM_FILE_OPS_H

#include <cstdint>
#include <cstdio>

namespace zef {

// The attribute value that clears a read-only mark.
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 128;

// True when path names a file that can be opened for reading ("rb"); the
// file is closed again at once. A folder is not a file.
bool FileExists(const char* path);

// Deletes a file; true on success.
bool DeleteFileA(const char* path);

// FILE_ATTRIBUTE_NORMAL gives the owner write permission back; other values
// leave the file as it is. True on success.
bool SetFileAttributesA(const char* path, uint32_t attributes);

// The calling thread's last operating-system error: the errno value.
uint32_t GetLastError();

// True when code (from GetLastError) is a refused permission.
bool IsAccessDeniedError(uint32_t code);

// Sets the last-write time to utcSeconds and keeps the last-access time.
// False when the file cannot be reached.
bool SetFileLastWriteTime(const char* path, int64_t utcSeconds);

// chmod with the given permission bits; true on success.
bool SetFileMode(const char* path, uint32_t mode);

// The same two for a file that is open for writing, through its descriptor
// rather than its path; buffered data is written first, so that no later
// write moves the time. Windows applies the mode through path, and keeps
// the time to 100 ns.
bool SetOpenFileLastWriteTime(std::FILE* file, int64_t utcSeconds, uint32_t nanoseconds = 0);
bool SetOpenFileMode(std::FILE* file, const char* path, uint32_t mode);

// What extraction gives a file that is open for writing: on Linux the
// permission bits of mode, through the descriptor; on Windows, through
// path, the read-only, hidden and system attributes of dosAttributes (0x01,
// 0x02, 0x04), the others kept as they are.
bool SetOpenFileAttributes(std::FILE* file, const char* path, uint32_t mode,
                           uint32_t dosAttributes);

}  // namespace zef

#endif
