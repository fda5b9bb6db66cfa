// The ".zef" name rule: how a caller's archive name becomes a file name and
// which folder an archive is unpacked into by default.
#ifndef ZEF_EXTRACT_ARCHIVE_NAME_H
#define ZEF_EXTRACT_ARCHIVE_NAME_H

#include <cstddef>
#include <string>

namespace zef {

constexpr size_t kMaxArchiveNameBytes = 255;

// The name cut to its first kMaxArchiveNameBytes bytes.
std::string CutArchiveName(const char* archiveName);

// The name less a trailing ".zef" (case-sensitive), followed by "_kzo/".
std::string DefaultExtractionFolder(const char* archiveName);

}  // namespace zef

#endif
