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
    return InterfaceStatus(ZipStatus::kParamError);
  }
  if (!LocateEntry(entryName)) return UNZIPDRIVER_ENTRY_NOT_FOUND;
  ZipStatus status = archive_.OpenCurrentFile();
  if (status != ZipStatus::kOk) {
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_OPENCURRENTFILE);
    Report(UNZIPDRIVER_ERROR_OPENING_FILE, entryName != nullptr ? entryName : "");
    return InterfaceStatus(status);
  }
  ZipEntryInfo info;
  status = archive_.GetCurrentFileInfo(&info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (status != ZipStatus::kOk) {
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_GETCURRENTFILEINFO, status);
    return InterfaceStatus(status);
  }

  // A declared size that the entry's data cannot give would fail the read
  // anyway; nothing is set aside for it.
  const uint64_t size = info.uncompressedSize;
  if (size > archive_.CurrentFileDataLimit()) {
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_UNZREADCURRENTFILE);
    archive_.CloseCurrentFile();
    if (closeWhenDone) archive_.Close();
    return InterfaceStatus(ZipStatus::kBadArchive);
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
    return InterfaceStatus(ZipStatus::kInternalError);
  }

  ZipStatus readStatus = ZipStatus::kOk;
  uint64_t done = 0;
  while (done < size) {
    const uint64_t left = size - done;
    const uint32_t piece = static_cast<uint32_t>(left < kLargestRead ? left : kLargestRead);
    uint32_t n = 0;
    readStatus = archive_.ReadCurrentFile(buffer.get() + done, piece, &n);
    if (readStatus != ZipStatus::kOk) break;
    if (n == 0) {
      // The data ended before the size the central directory declares.
      readStatus = ZipStatus::kBadArchive;
      break;
    }
    done += n;
  }
  if (readStatus != ZipStatus::kOk) ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_UNZREADCURRENTFILE);

  const ZipStatus closeStatus = archive_.CloseCurrentFile();
  if (readStatus == ZipStatus::kOk && closeStatus != ZipStatus::kOk)
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_CLOSECURRENTFILE);
  if (closeWhenDone) archive_.Close();

  if (readStatus != ZipStatus::kOk) return InterfaceStatus(readStatus);
  if (closeStatus != ZipStatus::kOk) return InterfaceStatus(closeStatus);
  *place = buffer.release();
  return kInterfaceOk;
}

}  // namespace zef

bool ReadOneFileFromZef(const char* archiveName, const char* entryName, void** place) {
  std::unique_ptr<zef::UnzipDriver> driver(new zef::UnzipDriver(true, true));
  if (driver->Open(archiveName, true, true) != zef::kInterfaceOk) return false;
  return driver->ReadFileToMemory(entryName, place, true) == zef::kInterfaceOk;
}
