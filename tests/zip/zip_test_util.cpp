/*
 * Copies an entry's info, data and statuses into a ReadBack, so tests can check each step after
 * the fact; walking an archive repeats this for each entry until moving on fails.
 */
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
  // With a failed open the other statuses stay kOk and data stays empty.
  if (result.openStatus != ZipStatus::kOk) return result;
  std::vector<char> piece(pieceSize);
  for (;;) {
    uint32_t n = 0;
    result.readStatus = archive.ReadCurrentFile(piece.data(), pieceSize, &n);
    if (result.readStatus != ZipStatus::kOk || n == 0) break;
    result.data.append(piece.data(), n);
  }
  // Taken before the close, while the entry is still open.
  result.remaining = archive.CurrentFileRemaining();
  result.closeStatus = archive.CloseCurrentFile();
  return result;
}

std::vector<ReadBack> ReadAllEntries(UnzipArchive& archive, uint32_t pieceSize) {
  std::vector<ReadBack> entries;
  for (ZipStatus s = archive.GoToFirstFile(); s == ZipStatus::kOk; s = archive.GoToNextFile())
    entries.push_back(ReadCurrentEntry(archive, pieceSize));
  return entries;
}

}  // namespace zef::test
