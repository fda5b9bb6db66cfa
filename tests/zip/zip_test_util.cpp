#include "zip/zip_test_util.h"

#include <algorithm>
#include <cstring>

namespace zef::test {

ReadBack ReadCurrentEntry(UnzipArchive& archive, uint32_t pieceSize) {
  ReadBack result;
  char name[256];
  archive.GetCurrentFileInfo(&result.info, name, sizeof name, nullptr, 0, nullptr, 0);
  result.name.assign(name, strnlen(name, sizeof name));
  result.openStatus = archive.OpenCurrentFile();
  if (result.openStatus != ZIPSTATUS_OK) return result;
  std::vector<char> piece(pieceSize);
  for (;;) {
    const int32_t n = archive.ReadCurrentFile(piece.data(), pieceSize);
    if (n < 0) {
      result.readStatus = n;
      break;
    }
    if (n == 0) break;
    result.data.append(piece.data(), static_cast<size_t>(n));
  }
  result.remaining = archive.CurrentFileRemaining();
  result.closeStatus = archive.CloseCurrentFile();
  return result;
}

std::vector<ReadBack> ReadAllEntries(UnzipArchive& archive, uint32_t pieceSize) {
  std::vector<ReadBack> entries;
  for (int32_t s = archive.GoToFirstFile(); s == ZIPSTATUS_OK; s = archive.GoToNextFile())
    entries.push_back(ReadCurrentEntry(archive, pieceSize));
  return entries;
}

}  // namespace zef::test
