// The archive reader behind ZEFArchReader: one ZIP reader, the settings
// that decide where and how its entries are written, and the extraction
// engine (Extractor) that writes them, speaking through catalog messages.
#ifndef ZEF_EXTRACT_UNZIP_DRIVER_H
#define ZEF_EXTRACT_UNZIP_DRIVER_H

#include <cstdint>
#include <string>
#include <vector>

#include "extract/catalog_reporter.h"
#include "extract/extractor.h"
#include "zefarchiver/reader.h"
#include "zip/interface_status.h"
#include "zip/unzip_archive.h"

namespace zef {

class UnzipDriver : public ZEFArchReader {
 public:
  UnzipDriver(bool overwrite, bool usePaths);
  UnzipDriver(const UnzipDriver&) = delete;
  UnzipDriver& operator=(const UnzipDriver&) = delete;
  // The ZIP reader is not closed here; destroying it closes the file.
  // Folders extracted and not yet finished get their mode and time, as
  // the extractor ends.
  ~UnzipDriver() override = default;

  int32_t OpenWithSettings(const char* archiveName, const char* folder, bool overwrite,
                           bool usePaths) override;
  int32_t Open(const char* archiveName, bool overwrite, bool usePaths) override;
  int32_t OpenWithFolder(const char* archiveName, const char* folder) override;
  int32_t OpenWithStoredSettings(const char* archiveName) override;
  int32_t OpenInFolder(const char* archiveName, const char* folder, bool overwrite,
                       bool usePaths) override;
  int32_t ExtractEntry(const char* entryName, bool closeWhenDone) override;
  int32_t ExtractAll(bool closeWhenDone) override;
  int32_t List(bool closeWhenDone) override;
  int32_t Close() override;
  int32_t ExtractEntries(const char* archiveName, std::vector<std::string>& entryNames) override;
  int32_t ExtractAllTo(const char* archiveName, const char* folder) override;
  int32_t ExtractArchive(const char* archiveName) override;
  int32_t ListArchive(const char* archiveName) override;
  void SetOverwrite(bool overwrite) override { overwrite_ = overwrite; }
  bool GetOverwrite() override { return overwrite_; }
  void SetUsePaths(bool usePaths) override { usePaths_ = usePaths; }
  bool GetUsePaths() override { return usePaths_; }

  // Reads the named entry whole into a zero-terminated buffer from calloc and
  // stores it in *place. 0, 2 for no such entry, ZipStatus::kParamError for no
  // place, or the failing ZIP status; on failure *place keeps its old value.
  int32_t ReadFileToMemory(const char* entryName, void** place, bool closeWhenDone);

  // Writes the current entry to disk (a folder, a file or a link) through
  // the extraction engine, reporting catalog messages; 0 or the status.
  int32_t ExtractCurrentFile();

 private:
  // Extracts every entry of the open archive and closes it: the walk's
  // status, or the close's when the walk succeeded.
  int32_t ExtractAllThenClose();
  // Makes the named entry current. Without such an entry: reports
  // UNZIPDRIVER_FILE_NOT_FOUND and answers false.
  bool LocateEntry(const char* entryName);

  bool overwrite_;
  bool usePaths_;
  std::string extractionFolder_;
  UnzipArchive archive_;
  // The walk's state (folders held open, folders to finish, whether
  // standard input has answers left) lives as long as the driver.
  Extractor extractor_;
  CatalogReporter reporter_;
  ExtractionSettings settings_;
};

}  // namespace zef

#endif
