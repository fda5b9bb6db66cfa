// The single-entry read: one named entry into a buffer the caller frees.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "extract/driver_messages.h"
#include "extract/unzip_driver.h"
#include "reporting/message_ids.h"

namespace zef {
namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// One ReadCurrentFile call answers at most this much, so that its count
// stays a positive 32-bit number.
constexpr uint32_t kLargestRead = 1u << 30;

}  // namespace

int32_t UnzipDriver::ReadFileToMemory(const char* entryName, void** place, bool closeWhenDone) {
  // Without a place the buffer could only be lost.
  if (place == nullptr) {
    if (closeWhenDone) archive_.Close();
    return ZIPSTATUS_PARAM_ERROR;
  }
  if (!LocateEntry(entryName)) return UNZIPDRIVER_ENTRY_NOT_FOUND;
  int32_t status = archive_.OpenCurrentFile();
  if (status != ZIPSTATUS_OK) {
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_OPENCURRENTFILE);
    Report(UNZIPDRIVER_ERROR_OPENING_FILE, entryName != nullptr ? entryName : "");
    return status;
  }
  ZipEntryInfo info;
  status = archive_.GetCurrentFileInfo(&info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (status != ZIPSTATUS_OK) {
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_GETCURRENTFILEINFO, status);
    return status;
  }

  // A declared size that the entry's data cannot give would fail the read
  // anyway; nothing is set aside for it.
  const uint64_t size = info.uncompressedSize;
  if (size > archive_.CurrentFileDataLimit()) {
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_UNZREADCURRENTFILE);
    archive_.CloseCurrentFile();
    if (closeWhenDone) archive_.Close();
    return ZIPSTATUS_BAD_ARCHIVE;
  }

  // The size comes from the archive: size + 1 must not wrap, neither in the
  // sum nor where size_t is narrower than 64 bits.
  std::unique_ptr<char, FreeDeleter> buffer(
      size < SIZE_MAX ? static_cast<char*>(std::calloc(static_cast<size_t>(size + 1), 1))
                      : nullptr);
  if (!buffer) {
    Report(UNZIPDRIVER_MEMORY_ERROR);
    archive_.CloseCurrentFile();
    if (closeWhenDone) archive_.Close();
    return ZIPSTATUS_INTERNAL_ERROR;
  }

  int32_t readStatus = ZIPSTATUS_OK;
  uint64_t done = 0;
  while (done < size) {
    const uint64_t left = size - done;
    const uint32_t piece = static_cast<uint32_t>(left < kLargestRead ? left : kLargestRead);
    const int32_t n = archive_.ReadCurrentFile(buffer.get() + done, piece);
    if (n < 0) {
      readStatus = n;
      break;
    }
    if (n == 0) {
      // The data ended before the size the central directory declares.
      readStatus = ZIPSTATUS_BAD_ARCHIVE;
      break;
    }
    done += static_cast<uint32_t>(n);
  }
  if (readStatus != ZIPSTATUS_OK) ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_UNZREADCURRENTFILE);

  const int32_t closeStatus = archive_.CloseCurrentFile();
  if (readStatus == ZIPSTATUS_OK && closeStatus != ZIPSTATUS_OK)
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_CLOSECURRENTFILE);
  if (closeWhenDone) archive_.Close();

  if (readStatus != ZIPSTATUS_OK) return readStatus;
  if (closeStatus != ZIPSTATUS_OK) return closeStatus;
  *place = buffer.release();
  return ZIPSTATUS_OK;
}

}  // namespace zef

bool ReadOneFileFromZef(const char* archiveName, const char* entryName, void** place) {
  std::unique_ptr<zef::UnzipDriver> driver(new zef::UnzipDriver(true, true));
  if (driver->Open(archiveName, true, true) != 0) return false;
  return driver->ReadFileToMemory(entryName, place, true) == 0;
}
