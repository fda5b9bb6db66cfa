// Opening an arbitrary archive, walking its central directory, reading
// every entry into memory (CRC checked on close), finding each entry by
// name, then the library's listing and single-entry read of the same file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zefarchiver/reader.h"
#include "zip/unzip_archive.h"
#include "zip/zip_status.h"

namespace {

// Enough to see that inflate stops where the entry ends; a bomb is cut off.
constexpr uint32_t kReadLimit = 16u << 20;

void ReadEntry(zef::UnzipArchive& archive) {
  if (archive.OpenCurrentFile() != zef::ZIPSTATUS_OK) return;
  static char buffer[8192];
  uint32_t total = 0;
  for (;;) {
    const int32_t n = archive.ReadCurrentFile(buffer, sizeof buffer);
    if (n <= 0) break;
    total += static_cast<uint32_t>(n);
    if (total > kReadLimit) break;
  }
  archive.CloseCurrentFile();
}

std::vector<std::string> Walk(const std::string& path) {
  std::vector<std::string> names;
  zef::UnzipArchive archive;
  if (!archive.Open(path.c_str())) return names;
  static char name[65536], extra[65536], comment[65536];
  uint32_t entries = 0;
  for (int32_t status = archive.GoToFirstFile(); status == zef::ZIPSTATUS_OK && entries < 70000;
       status = archive.GoToNextFile(), ++entries) {
    zef::ZipEntryInfo info;
    if (archive.GetCurrentFileInfo(&info, name, sizeof name, extra, sizeof extra, comment,
                                   sizeof comment) != zef::ZIPSTATUS_OK) {
      break;
    }
    names.emplace_back(name);
    ReadEntry(archive);
  }
  for (const std::string& entry : names) {
    if (archive.LocateFile(entry.c_str()) == zef::ZIPSTATUS_OK) ReadEntry(archive);
  }
  archive.Close();
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zef::fuzz::TempInput input(data, size, ".zef");
  const std::vector<std::string> names = Walk(input.path());

  ZEFArchReader* reader = getZipReader();
  reader->ListArchive(input.path().c_str());
  delete reader;
  if (!names.empty()) {
    void* buffer = nullptr;
    if (ReadOneFileFromZef(input.path().c_str(), names.back().c_str(), &buffer)) std::free(buffer);
  }
  return 0;
}
