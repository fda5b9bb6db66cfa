// Extracting an arbitrary archive into a fresh folder of the sandbox, once
// with the archive's paths and once without them; with paths, the first
// entries are then extracted again one by one, by name, and every entry
// once more through the entries interface. With paths nothing
// may appear outside that folder; without them each file is written under
// its last name component into the current folder (the sandbox root), and
// nothing may appear outside the root. The input's length picks the code
// page now and then, so that double-byte names are tried without moving
// offsets.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zefarchiver/entries.h"
#include "zefarchiver/reader.h"
#include "zip/unzip_archive.h"
#include "zip/zip_status.h"

namespace {

// The names of the first few entries, as the central directory gives them.
std::vector<std::string> FirstNames(const std::string& path) {
  std::vector<std::string> names;
  zef::UnzipArchive archive;
  if (!archive.Open(path.c_str())) return names;
  static char name[65536];
  for (zef::ZipStatus status = archive.GoToFirstFile();
       status == zef::ZipStatus::kOk && names.size() < 8; status = archive.GoToNextFile()) {
    zef::ZipEntryInfo info;
    if (archive.GetCurrentFileInfo(&info, name, sizeof name, nullptr, 0, nullptr, 0) !=
        zef::ZipStatus::kOk) {
      break;
    }
    names.emplace_back(name);
  }
  archive.Close();
  return names;
}

// Every entry through the entries interface's extraction, into folder,
// keeping what an earlier entry wrote every other time.
void ExtractEntries(const std::string& path, const std::string& folder) {
  zef_archive* archive = nullptr;
  if (zef_open(path.c_str(), &archive, nullptr) != ZEF_OK) return;
  zef_extract_options options{};
  options.folder = folder.c_str();
  const uint64_t count = zef_entry_count(archive);
  for (uint64_t i = 0; i < count && i < 2000; ++i) {
    options.existing = i % 2 == 0 ? ZEF_EXISTING_REPLACE : ZEF_EXISTING_KEEP;
    zef_entry_extract(archive, i, &options, nullptr);
  }
  zef_close(archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zef::fuzz::Sandbox& sandbox = zef::fuzz::Sandbox::Get();
  const zef::fuzz::TempInput input(data, size, ".zef");
  const uint8_t pick = size % 8 == 7 ? static_cast<uint8_t>(0xF0 + (size / 8) % 4) : 0;
  const zef::fuzz::CodePageChoice codePage(pick);
  for (const bool usePaths : {true, false}) {
    ZEFArchReader* reader = getZipReader();
    reader->SetUsePaths(usePaths);
    const std::string folder = sandbox.root() + "/target/";
    reader->ExtractAllTo(input.path().c_str(), folder.c_str());
    // Not ExtractEntries: it extracts next to the archive, outside the
    // sandbox.
    if (usePaths && reader->OpenInFolder(input.path().c_str(), folder.c_str(), true, true) == 0) {
      for (const std::string& name : FirstNames(input.path())) {
        reader->ExtractEntry(name.c_str(), false);
      }
      reader->Close();
    }
    delete reader;
    if (usePaths) ExtractEntries(input.path(), folder);
    if (usePaths) {
      sandbox.CheckNothingBeside("target");
    } else {
      sandbox.CheckNothingOutside();
    }
    sandbox.Clear();
  }
  return 0;
}
