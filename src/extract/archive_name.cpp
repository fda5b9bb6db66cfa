/*
 * Derives names from a caller's archive name by string work alone, taking a null pointer as an
 * empty name.
 */
#include "extract/archive_name.h"

#include <cstring>

namespace zef {

std::string CutArchiveName(const char* archiveName) {
  if (archiveName == nullptr) return std::string();
  return std::string(archiveName, strnlen(archiveName, kMaxArchiveNameBytes));
}

std::string DefaultExtractionFolder(const char* archiveName) {
  std::string folder = archiveName != nullptr ? archiveName : "";
  static const char kSuffix[] = ".zef";
  const size_t suffixSize = sizeof kSuffix - 1;
  // The size test keeps the start offset from wrapping on short names. "data.zef" gives
  // "data_kzo/", "data.zip" gives "data.zip_kzo/".
  if (folder.size() >= suffixSize &&
      folder.compare(folder.size() - suffixSize, suffixSize, kSuffix) == 0)
    folder.resize(folder.size() - suffixSize);
  return folder + "_kzo/";
}

}  // namespace zef
