// Reading whole entries back through UnzipArchive, for the container tests.
#ifndef ZEF_TESTS_ZIP_ZIP_TEST_UTIL_H
#define ZEF_TESTS_ZIP_ZIP_TEST_UTIL_H

#include <cstdint>
#include <string>
#include <vector>

#include "zip/unzip_archive.h"

namespace zef::test {

struct ReadBack {
  std::string name;
  ZipEntryInfo info;
  std::string data;
  int32_t openStatus = 0;
  int32_t readStatus = 0;  // the first negative ReadCurrentFile result, or 0
  int32_t closeStatus = 0;
  uint64_t remaining = 0;  // CurrentFileRemaining() when the data ended
};

// Reads the current entry in pieces of pieceSize bytes.
ReadBack ReadCurrentEntry(UnzipArchive& archive, uint32_t pieceSize = 8192);
// Walks every entry from the first.
std::vector<ReadBack> ReadAllEntries(UnzipArchive& archive, uint32_t pieceSize = 8192);

}  // namespace zef::test

#endif
