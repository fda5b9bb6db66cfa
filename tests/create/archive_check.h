// Reads an archive back with Python's zipfile and Info-ZIP's unzip.
#ifndef ZEF_TESTS_CREATE_ARCHIVE_CHECK_H
#define ZEF_TESTS_CREATE_ARCHIVE_CHECK_H

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

// No peer runs from inside a test on Windows: a test whose checks are the
// peers' reading skips there, and a test that only adds an unzip check to
// its own runs without it.
#define ZEF_SKIP_WITHOUT_PEERS() \
  ZEF_SKIP_ON_WINDOWS("the peers (python3, unzip) run on the Linux side")
#ifdef _WIN32
#define ZEF_EXPECT_UNZIP_ACCEPTS(archive) static_cast<void>(archive)
#else
#define ZEF_EXPECT_UNZIP_ACCEPTS(archive) EXPECT_TRUE(zef::test::UnzipAccepts(archive))
#endif

namespace zef::test {

struct ListedEntry {
  std::string name;
  int method = -1;
  uint64_t size = 0;
  std::string crc;   // 8 lower-case hex digits
  std::string mode;  // octal high half of the external attributes
  std::string date;  // YYYY-MM-DD hh:mm:ss
  int createSystem = -1;
  std::string dataHex;  // entries of up to 64 bytes
};

struct Listing {
  bool readable = false;  // zipfile opened it and testzip found no bad entry
  std::string output;     // what Python printed, for failure messages
  std::vector<ListedEntry> entries;
};

inline Listing ListArchive(const std::string& archive) {
  Listing listing;
  const char* sourceDir = std::getenv("ZEF_SOURCE_DIR");
  const std::string script =
      std::string(sourceDir != nullptr ? sourceDir : ".") + "/tests/create/zip_listing.py";
  const CommandResult result =
      RunCommand("python3 " + ShellQuote(script) + " " + ShellQuote(archive));
  listing.output = result.output;
  if (result.exitCode != 0) return listing;
  std::istringstream lines(result.output);
  std::string line;
  if (!std::getline(lines, line) || line != "testzip ok") return listing;
  listing.readable = true;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream columns(line);
    while (std::getline(columns, field, '\t')) fields.push_back(field);
    if (fields.size() == 7) fields.emplace_back();
    if (fields.size() != 8) continue;
    ListedEntry entry;
    entry.name = fields[0];
    entry.method = std::stoi(fields[1]);
    entry.size = std::stoull(fields[2]);
    entry.crc = fields[3];
    entry.mode = fields[4];
    entry.date = fields[5];
    entry.createSystem = std::stoi(fields[6]);
    entry.dataHex = fields[7];
    listing.entries.push_back(entry);
  }
  return listing;
}

// True when unzip -t accepts the archive.
inline bool UnzipAccepts(const std::string& archive) {
  return RunCommand("unzip -tqq " + ShellQuote(archive)).exitCode == 0;
}

inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

}  // namespace zef::test

#endif
