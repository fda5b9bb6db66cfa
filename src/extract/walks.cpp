// The walks over an open archive: extract one entry, extract all (each
// through the extraction engine; the walk stops at the first failure), list.
#include <cstring>
#include <memory>
#include <string>

#include "extract/driver_messages.h"
#include "extract/listing_row.h"
#include "extract/unzip_driver.h"
#include "reporting/message_emitter.h"

namespace zef {

int32_t UnzipDriver::ExtractEntry(const char* entryName, bool closeWhenDone) {
  if (!LocateEntry(entryName)) return UNZIPDRIVER_ENTRY_NOT_FOUND;
  const int32_t result =
      ExtractCurrentFile() != kInterfaceOk ? UNZIPDRIVER_ENTRY_FAILED : kInterfaceOk;
  // More entries may follow into the same folders: their modes wait for
  // the close.
  if (closeWhenDone) extractor_.FinishFolders();
  extractor_.ForgetKeptFolder();
  if (closeWhenDone) archive_.Close();
  return result;
}

int32_t UnzipDriver::ExtractAll(bool closeWhenDone) {
  ZipGlobalInfo global;
  int32_t status = InterfaceStatus(archive_.GetGlobalInfo(&global));
  if (status != kInterfaceOk) {
    // Without an open archive there is nothing to walk.
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_UNZGETGLOBALINFO);
    global.entryCount = 0;
  }
  for (uint64_t i = 0; i < global.entryCount;) {
    status = ExtractCurrentFile();
    if (status != kInterfaceOk) break;
    if (++i == global.entryCount) break;
    const ZipStatus next = archive_.GoToNextFile();
    status = InterfaceStatus(next);
    if (next != ZipStatus::kOk) {
      ReportZipFailure(UNZIPDRIVER_ZIPFILE_GOTONEXTFILE);
      break;
    }
  }
  extractor_.EndWalk();
  if (closeWhenDone) archive_.Close();
  return status;
}

int32_t UnzipDriver::List(bool closeWhenDone) {
  ZipGlobalInfo global;
  const ZipStatus globalStatus = archive_.GetGlobalInfo(&global);
  if (globalStatus != ZipStatus::kOk) {
    ReportZipFailure(UNZIPDRIVER_ZIPFILE, globalStatus);
    global.entryCount = 0;
  }
  Report(UNZIPDRIVER_FILE_INFO_HEADER);
  for (uint64_t i = 0; i < global.entryCount;) {
    ZipEntryInfo info;
    std::string name;
    const ZipStatus status = archive_.GetCurrentFileInfo(&info, &name);
    if (status != ZipStatus::kOk) {
      ReportZipFailure(UNZIPDRIVER_ZIPFILE_GETCURRENTFILEINFO, status);
      break;
    }
    // The whole name, up to a zero byte in it.
    const std::string entryName = name.substr(0, name.find('\0'));
    if (info.nameFitsCodePage) {
      WriteListingRow(GetOutputStream(), info, entryName);
    } else {
      Report(UNZIPDRIVER_ERROR_OPENING_FILE, entryName);
    }
    if (++i < global.entryCount) {
      const ZipStatus next = archive_.GoToNextFile();
      if (next != ZipStatus::kOk) {
        ReportZipFailure(UNZIPDRIVER_ZIPFILE_GOTONEXTFILE, next);
        break;
      }
    }
  }
  if (closeWhenDone) archive_.Close();
  return kInterfaceOk;
}

}  // namespace zef

bool zefExtractZipFile(const char* archiveName) {
  std::unique_ptr<zef::UnzipDriver> driver(new zef::UnzipDriver(true, true));
  if (driver->Open(archiveName, true, true) != zef::kInterfaceOk) return false;
  return driver->ExtractAll(true) == zef::kInterfaceOk;
}
