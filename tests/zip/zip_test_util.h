// Reading whole entries back through UnzipArchive, for the container tests.
#ifndef ZEF_TESTS_ZIP_ZIP_TEST_UTIL_H
#define ZEF_TESTS_ZIP_ZIP_TEST_UTIL_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "zip/unzip_archive.h"

namespace zef {

// Failures show the status's number.
inline std::ostream& operator<<(std::ostream& out, ZipStatus status) {
  return out << static_cast<int32_t>(status);
}

}  // namespace zef

namespace zef::test {

struct ReadBack {
  std::string name;
  ZipEntryInfo info;
  std::string data;
  ZipStatus openStatus = ZipStatus::kOk;
  ZipStatus readStatus = ZipStatus::kOk;  // the first failing ReadCurrentFile status
  ZipStatus closeStatus = ZipStatus::kOk;
  uint64_t remaining = 0;  // CurrentFileRemaining() when the data ended
};

// Reads the current entry in pieces of pieceSize bytes.
ReadBack ReadCurrentEntry(UnzipArchive& archive, uint32_t pieceSize = 8192);
// Walks every entry from the first.
std::vector<ReadBack> ReadAllEntries(UnzipArchive& archive, uint32_t pieceSize = 8192);

}  // namespace zef::test

#endif
