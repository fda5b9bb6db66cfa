// Why a path does not open as a file to read: for messages that name the
// system's reason instead of guessing it.
#ifndef ZEF_PLATFORM_FILE_PROBE_H
#define ZEF_PLATFORM_FILE_PROBE_H

namespace zef {

enum class FileProbe { kReadable, kMissing, kFolder, kNotReadable };

// Tries to open path (a native path) for reading. systemError receives the
// system's error number behind anything but kReadable (EISDIR for a
// folder), 0 otherwise.
FileProbe ProbeFileForReading(const char* path, int* systemError);

}  // namespace zef

#endif
