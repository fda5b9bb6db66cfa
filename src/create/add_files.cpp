// The build loop: every source of the map becomes one entry of the open
// archive, in the map's order.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "create/build_services.h"
#include "create/copy_source.h"
#include "create/file_readers.h"
#include "create/zip_driver.h"
#include "platform/file_status.h"
#include "platform/local_time.h"
#include "platform/native_path.h"
#include "reporting/report.h"

namespace zef {

namespace {

constexpr uint32_t kModeBits = 0xFFFF;
constexpr uint32_t kExecuteBits = 0111;

}  // namespace

int32_t ZipDriver::AddFiles(const ZEFEntryMap& entries, ZEFSourceContext& context,
                            bool closeWhenDone) {
  std::unique_ptr<uint8_t[]> buffer;
  try {
    buffer.reset(new uint8_t[kCopyBufferSize]);
  } catch (const std::bad_alloc&) {
    Report(ZEFARCHIVER_MEM_ALLOC_ERROR);
    return InterfaceStatus(ZipStatus::kInternalError);
  }
  int32_t status = kInterfaceOk;
  for (const auto& [heldSourcePath, entry] : entries) {
    const SourceOutcome outcome = AddOneSource(heldSourcePath, entry, context, buffer.get());
    if (outcome.returnAtOnce) return outcome.status;
    status = outcome.status;
    if (status != kInterfaceOk) break;
  }
  if (closeWhenDone) {
    // The archive keeps its name only when every source went in.
    errno = 0;
    const int32_t closeStatus = CloseArchive(status == kInterfaceOk);
    if (closeStatus != kInterfaceOk) {
      const int closeError = errno;
      Report(ZEFARCHIVER_ERROR_CLOSING_FILE, resolvedName_.c_str());
      if (closeError != 0) Report(ZEFARCHIVER_ERROR_SYSTEM_ERROR_TEXT, std::strerror(closeError));
      return closeStatus;
    }
  }
  return status;
}

ZipDriver::SourceOutcome ZipDriver::AddOneSource(const std::string& heldSourcePath,
                                                 const ZEFEntry& entry, ZEFSourceContext& context,
                                                 uint8_t* buffer) {
  std::string sourcePath = heldSourcePath;
  std::string archiveName = entry.archiveName;
  ReplaceAllChars(sourcePath, '\\', '/');
  ReplaceAllChars(archiveName, '\\', '/');

  // The context borrows the converted path, which dies with this call,
  // however the call ends.
  struct PathRelease {
    ZEFSourceContext& context;
    ~PathRelease() { context.path = nullptr; }
  } pathRelease{context};

  if (storeLinks_) {
    std::string target;
    FileStatus link;
    if (ReadSymbolicLink(NativePath(sourcePath.c_str()).c_str(), target, link)) {
      return AddLink(sourcePath, archiveName.empty() ? sourcePath : archiveName, target, link);
    }
  }

  // A source that cannot be examined is skipped without a word.
  FileStatus status;
  if (!GetFileStatus(NativePath(sourcePath.c_str()).c_str(), status)) return {};

  // The source's own permission bits, exactly: widening them would hand a
  // private file to everyone who extracts it.
  uint32_t mode = status.mode & kModeBits;
  if (IsExecutableName(sourcePath.c_str())) mode |= kExecuteBits;

  ZipNewEntryInfo info;
  info.internalAttributes = 0;
  // The MS-DOS byte beside the mode, where the system has one (Windows):
  // hidden and system files stay so.
  info.externalAttributes = mode << 16 | status.dosAttributes;
  // The status call gave the last-write time too: no second look.
  SetEntryTimes(info, status);
  // A transformed entry holds data made now, so it is dated now.
  if (context.transforms != nullptr &&
      ZEFTransformRule::Find(context.transforms, sourcePath.c_str()) != nullptr) {
    const std::time_t now = std::time(nullptr);
    info.dateTime = ZipDateTimeOfLocalFields(LocalFieldsOf(now));
    info.dosDateTime = DosDateTimeFromZipDateTime(info.dateTime);
    info.hasUtcModificationTime = storeUtcTimes_;
    info.utcModificationTime = static_cast<int64_t>(now);
  }

  errno = 0;
  if (!context.OpenSource(sourcePath.c_str())) {
    const int openError = errno;
    Report(ZEFARCHIVER_ERROR_OPENING_FILE_FOR_READ, sourcePath.c_str());
    if (openError != 0) Report(ZEFARCHIVER_ERROR_SYSTEM_ERROR_TEXT, std::strerror(openError));
    return {InterfaceStatus(ZipStatus::kParamError), true};
  }
  ZEFFileReader* reader = context.CreateReader();
  if (reader == nullptr) {
    Report(ZEFARCHIVER_ERROR_CREATING_READER, sourcePath.c_str());
    return {InterfaceStatus(ZipStatus::kParamError), true};
  }

  if (context.isDirectory == 1) {
    if (archiveName.empty()) archiveName = sourcePath;
    if (archiveName.back() != '/') archiveName += '/';
  }
  const std::string entryName =
      archiveName.empty() ? sourcePath : archiveName + reader->GetNameSuffix();

  // The most data the entry will get, as known now: nothing for a folder,
  // a transform's output (made here), a plain file's size. An entry that may
  // not fit 32-bit sizes is opened with room for ZIP64 sizes.
  if (context.isDirectory == 1) {
    info.expectedSize = 0;
  } else if (auto* transformed = dynamic_cast<ZEFFileReaderWithTransform*>(reader)) {
    // A failed transform is reported by the copy, as before.
    if (!transformed->OutputSize(entry.param, &info.expectedSize)) info.expectedSize = 0;
  } else {
    info.expectedSize = status.isRegular ? status.size : kUnknownEntrySize;
  }

  const int32_t openStatus = OpenEntry(entryName, info, sourcePath);
  if (openStatus != kInterfaceOk) return {openStatus, true};

  const bool copied =
      CopySourceToEntry(zip_, resolvedName_.c_str(), entry.param, heldSourcePath.c_str(), *reader,
                        buffer, kCopyBufferSize, pieceHook_, pieceContext_);
  context.Reset();
  // After a failed copy the entry stays open; closing the archive ends it.
  if (!copied) return {ZIPDRIVER_ENTRY_DATA_FAILED, false};

  return CloseEntry(sourcePath);
}

ZipDriver::SourceOutcome ZipDriver::CloseEntry(const std::string& sourcePath) {
  errno = 0;
  const ZipStatus closeStatus = zip_.CloseFileInZip();
  if (closeStatus != ZipStatus::kOk) {
    // The rest of the entry's data goes out here: a full disk shows here.
    const int closeError = errno;
    Report(ZEFARCHIVER_ERROR_CLOSING_FILE_IN_ZIP, sourcePath.c_str());
    if (closeError != 0) Report(ZEFARCHIVER_ERROR_SYSTEM_ERROR_TEXT, std::strerror(closeError));
  }
  return {InterfaceStatus(closeStatus), false};
}

int32_t ZipDriver::OpenEntry(const std::string& entryName, const ZipNewEntryInfo& info,
                             const std::string& sourcePath) {
  const int method = compressionLevel_ != 0 ? 8 : 0;
  const ZipStatus status =
      zip_.OpenFileInZip(entryName.c_str(), &info, method, static_cast<int>(compressionLevel_));
  if (status != ZipStatus::kOk) Report(ZEFARCHIVER_ERROR_OPENING_IN_ZIP, sourcePath.c_str());
  return InterfaceStatus(status);
}

ZipDriver::SourceOutcome ZipDriver::AddLink(const std::string& sourcePath,
                                            const std::string& entryName, const std::string& target,
                                            const FileStatus& link) {
  ZipNewEntryInfo info;
  info.internalAttributes = 0;
  info.externalAttributes = (link.mode & kModeBits) << 16;
  SetEntryTimes(info, link);
  const int32_t openStatus = OpenEntry(entryName, info, sourcePath);
  if (openStatus != kInterfaceOk) return {openStatus, true};
  if (zip_.WriteFileInZip(target.data(), static_cast<uint32_t>(target.size())) != ZipStatus::kOk) {
    Report(ZEFARCHIVER_ERROR_WRITING_FILE_IN_ZIP, sourcePath.c_str());
    return {ZIPDRIVER_ENTRY_DATA_FAILED, false};
  }
  return CloseEntry(sourcePath);
}

void ZipDriver::SetEntryTimes(ZipNewEntryInfo& info, const FileStatus& source) const {
  if (!source.hasLastWrite) return;
  info.dosDateTime = DosDateTimeOfLocalFields(source.lastWriteLocalFields);
  info.hasUtcModificationTime = storeUtcTimes_;
  info.utcModificationTime = source.lastWriteUtcSeconds;
}

}  // namespace zef
