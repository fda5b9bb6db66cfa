// The reader interface's open operations and whole-archive calls; every
// entry is written by the extraction engine (ExtractCurrentFile).
#include "extract/unzip_driver.h"

#include "extract/archive_name.h"
#include "extract/driver_messages.h"
#include "platform/code_page_path.h"
#include "platform/file_ops.h"
#include "reporting/report.h"

namespace zef {
namespace {

// Turns null into "", because a std::string cannot be built from a null pointer.
const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

UnzipDriver::UnzipDriver(bool overwrite, bool usePaths)
    : overwrite_(overwrite), usePaths_(usePaths) {}

// Stores both flags before looking for the archive, so they stay changed even when the open fails.
// The extraction folder is left alone, which lets the callers below set it first.
int32_t UnzipDriver::Open(const char* archiveName, bool overwrite, bool usePaths) {
  overwrite_ = overwrite;
  usePaths_ = usePaths;
  std::string fileName = CutArchiveName(archiveName);
  if (!FileExists(fileName.c_str())) {
    const std::string triedName = fileName;
    // Only a name that does not exist as given gets the suffix: "data" is tried first, then
    // "data.zef". The message still shows the name without it.
    fileName += ".zef";
    if (!FileExists(fileName.c_str())) {
      Report(UNZIPDRIVER_ZEF_FILE_DOES_NOT_EXIST, triedName);
      return InterfaceStatus(ZipStatus::kParamError);
    }
  }
  if (!archive_.Open(fileName.c_str())) {
    Report(UNZIPDRIVER_CANNOT_OPEN_FILE, TextOrEmpty(archiveName), TextOrEmpty(archiveName));
    return InterfaceStatus(ZipStatus::kInternalError);
  }
  return kInterfaceOk;
}

// Replaces the stored folder with the default derived from the archive name, even if the open then
// fails.
int32_t UnzipDriver::OpenWithSettings(const char* archiveName, const char* /*folder*/,
                                      bool overwrite, bool usePaths) {
  extractionFolder_ = DefaultExtractionFolder(archiveName);
  return Open(archiveName, overwrite, usePaths);
}

int32_t UnzipDriver::OpenWithFolder(const char* archiveName, const char* folder) {
  return OpenWithSettings(archiveName, folder, overwrite_, usePaths_);
}

int32_t UnzipDriver::OpenWithStoredSettings(const char* archiveName) {
  return OpenWithSettings(archiveName, extractionFolder_.c_str(), overwrite_, usePaths_);
}

int32_t UnzipDriver::OpenInFolder(const char* archiveName, const char* folder, bool overwrite,
                                  bool usePaths) {
  extractionFolder_ = TextOrEmpty(folder);
  return Open(archiveName, overwrite, usePaths);
}

int32_t UnzipDriver::Close() {
  // Entries extracted one by one are all written by now.
  extractor_.EndWalk();
  return InterfaceStatus(archive_.Close());
}

// Rebuilds the settings for every entry, so SetOverwrite or SetUsePaths called between two entries
// takes effect on the next one.
int32_t UnzipDriver::ExtractCurrentFile() {
  settings_.folder = extractionFolder_;
  settings_.usePaths = usePaths_;
  settings_.existing =
      overwrite_ ? ExtractionSettings::Existing::kReplace : ExtractionSettings::Existing::kAsk;
  const ExtractionOutcome outcome = extractor_.Extract(archive_, settings_, reporter_);
  // "A" answers every later question of the driver too.
  if (outcome.answeredAll) overwrite_ = true;
  return ReaderStatus(outcome);
}

bool UnzipDriver::LocateEntry(const char* entryName) {
  const char* name = TextOrEmpty(entryName);
  if (archive_.LocateFile(name) == ZipStatus::kOk) return true;
  Report(UNZIPDRIVER_FILE_NOT_FOUND, name);
  return false;
}

// Stops at the first name that fails. An empty list just opens and closes the archive.
int32_t UnzipDriver::ExtractEntries(const char* archiveName, std::vector<std::string>& entryNames) {
  const int32_t opened = OpenWithStoredSettings(archiveName);
  if (opened != kInterfaceOk) return opened;
  for (const std::string& name : entryNames) {
    const int32_t result = ExtractEntry(name.c_str(), false);
    if (result != kInterfaceOk) {
      // The entry's failure is what the caller gets; the status of this close is dropped.
      Close();
      return result;
    }
  }
  return Close();
}

int32_t UnzipDriver::ExtractAllThenClose() {
  // Passing false keeps the close here, where its status can be returned; ExtractAll would discard
  // it.
  const int32_t extracted = ExtractAll(false);
  const int32_t closed = Close();
  return extracted != kInterfaceOk ? extracted : closed;
}

int32_t UnzipDriver::ExtractAllTo(const char* archiveName, const char* folder) {
  // The open must come first: it resets extractionFolder_ to the archive's default, which would
  // overwrite the folder set below.
  const int32_t opened = OpenWithStoredSettings(archiveName);
  if (opened != kInterfaceOk) return opened;
  // An empty folder stays empty (the current folder): "/" would be the root.
  extractionFolder_ = TextOrEmpty(folder);
  // "out" becomes "out/", while "out/" stays as it is.
  if (!extractionFolder_.empty() && !EndsWithSeparator(extractionFolder_)) extractionFolder_ += "/";
  return ExtractAllThenClose();
}

int32_t UnzipDriver::ExtractArchive(const char* archiveName) {
  const int32_t opened = OpenWithStoredSettings(archiveName);
  if (opened != kInterfaceOk) return opened;
  return ExtractAllThenClose();
}

int32_t UnzipDriver::ListArchive(const char* archiveName) {
  const int32_t opened = OpenWithStoredSettings(archiveName);
  if (opened != kInterfaceOk) return opened;
  // List answers kInterfaceOk even when the walk breaks off, so its result is not used; such
  // failures appear only as messages.
  List(false);
  return Close();
}

}  // namespace zef

// The reader comes from new and belongs to the caller, who must delete it.
ZEFArchReader* getZipReader() { return new zef::UnzipDriver(true, true); }
