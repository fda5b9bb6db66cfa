// Helpers for the container tests: reading whole entries back, running
// Python scripts, and putting raw ZIP records together byte by byte.
#ifndef ZEF_TESTS_ZIP_ZIP_TEST_UTIL_H
#define ZEF_TESTS_ZIP_ZIP_TEST_UTIL_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zip/unzip_archive.h"

namespace zef::test {

struct ReadBack {
  std::string name;
  ZipEntryInfo info;
  std::string data;
  int32_t openStatus = 0;
  int32_t readStatus = 0;  // the first negative ReadCurrentFile result, or 0
  int32_t closeStatus = 0;
  uint32_t remaining = 0;  // CurrentFileRemaining() when the data ended
};

// Reads the current entry in pieces of pieceSize bytes.
ReadBack ReadCurrentEntry(UnzipArchive& archive, uint32_t pieceSize = 8192);
// Walks every entry from the first.
std::vector<ReadBack> ReadAllEntries(UnzipArchive& archive, uint32_t pieceSize = 8192);

// Runs python3 with script (written to dir/script.py), in dir.
CommandResult RunPython(const TempDir& dir, const std::string& script);

// Raw records, little-endian.
std::string Le16(uint32_t value);
std::string Le32(uint32_t value);

struct RawEntry {
  std::string name;
  std::string data;  // as stored (already compressed for method 8)
  uint32_t method = 0;
  uint32_t flags = 0;
  uint32_t crc = 0;
  uint32_t uncompressedSize = 0;
  uint32_t dosDateTime = 0x3C6F6DAF;
  std::string extra;
  std::string comment;
  bool zeroLocalSizes = false;  // local CRC and sizes 0 (as with a data descriptor)
};

// A whole archive: local headers with data, central directory, end record.
// crc and uncompressedSize of each entry are filled in by MakeStored.
std::string BuildArchive(const std::vector<RawEntry>& entries, const std::string& comment = "");
RawEntry MakeStored(const std::string& name, const std::string& data);
RawEntry MakeDeflated(const std::string& name, const std::string& data);
std::string EndRecord(uint32_t entries, uint32_t cdSize, uint32_t cdOffset,
                      const std::string& comment = "");

std::string PatternData(size_t size, uint32_t seed);

}  // namespace zef::test

#endif
