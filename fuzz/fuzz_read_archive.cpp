// Opening an arbitrary archive, walking its central directory, reading
// every entry into memory (CRC checked on close), finding each entry by
// name, then the library's listing and single-entry read of the same file,
// and the same walk through the entries interface.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zefarchiver/entries.h"
#include "zefarchiver/reader.h"
#include "zip/unzip_archive.h"
#include "zip/zip_status.h"

namespace {

// Enough to see that inflate stops where the entry ends; a bomb is cut off.
constexpr uint32_t kReadLimit = 16u << 20;

void ReadEntry(zef::UnzipArchive& archive) {
  if (archive.OpenCurrentFile() != zef::ZipStatus::kOk) return;
  static char buffer[8192];
  uint32_t total = 0;
  for (;;) {
    uint32_t n = 0;
    if (archive.ReadCurrentFile(buffer, sizeof buffer, &n) != zef::ZipStatus::kOk || n == 0) break;
    total += n;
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
  for (zef::ZipStatus status = archive.GoToFirstFile();
       status == zef::ZipStatus::kOk && entries < 70000;
       status = archive.GoToNextFile(), ++entries) {
    zef::ZipEntryInfo info;
    if (archive.GetCurrentFileInfo(&info, name, sizeof name, extra, sizeof extra, comment,
                                   sizeof comment) != zef::ZipStatus::kOk) {
      break;
    }
    names.emplace_back(name);
    ReadEntry(archive);
  }
  for (const std::string& entry : names) {
    if (archive.LocateFile(entry.c_str()) == zef::ZipStatus::kOk) ReadEntry(archive);
  }
  archive.Close();
  return names;
}

int CountBytes(void* context, const void*, size_t size) {
  uint64_t& total = *static_cast<uint64_t*>(context);
  total += size;
  return total > kReadLimit ? 1 : 0;
}

// The same file through the entries interface: every entry's information,
// its data streamed and checked, its name looked up.
void WalkEntries(const std::string& path) {
  zef_archive* archive = nullptr;
  if (zef_open(path.c_str(), &archive, nullptr) != ZEF_OK) return;
  const uint64_t count = zef_entry_count(archive);
  for (uint64_t i = 0; i < count && i < 70000; ++i) {
    zef_entry_info info;
    if (zef_entry_info_at(archive, i, &info) != ZEF_OK) break;
    const std::string name(info.name, info.name_length);
    uint64_t total = 0;
    zef_entry_write_to(archive, i, CountBytes, &total);
    uint64_t found = 0;
    if (zef_locate(archive, name.data(), name.size(), &found) == ZEF_OK && found != i) {
      // Only another entry of the same name may answer first.
      zef_entry_info other;
      if (zef_entry_info_at(archive, found, &other) != ZEF_OK || found > i) __builtin_trap();
    }
  }
  // A read cut short, then a new one: the open entry is closed on the way.
  if (count > 0 && zef_entry_open(archive, count - 1) == ZEF_OK) {
    char piece[16];
    size_t got = 0;
    zef_entry_read(archive, piece, sizeof piece, &got);
    zef_entry_test(archive, 0);
  }
  zef_close(archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zef::fuzz::TempInput input(data, size, ".zef");
  const std::vector<std::string> names = Walk(input.path());
  WalkEntries(input.path());

  ZEFArchReader* reader = getZipReader();
  reader->ListArchive(input.path().c_str());
  delete reader;
  if (!names.empty()) {
    void* buffer = nullptr;
    if (ReadOneFileFromZef(input.path().c_str(), names.back().c_str(), &buffer)) std::free(buffer);
  }
  return 0;
}
