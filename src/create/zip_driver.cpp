#include "create/zip_driver.h"

#include <cerrno>
#include <cstdio>

#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "platform/working_file.h"
#include "reporting/report.h"

namespace zef {

std::string ResolveArchiveName(const char* archiveName) {
  std::string name = archiveName;
  if (name.size() > ZipDriver::kMaxNameBytes) name.resize(ZipDriver::kMaxNameBytes);
  if (name.find('.') == std::string::npos) name += ".zef";
  return name;
}

ZipDriver::ZipDriver(bool overwrite, uint32_t compressionLevel)
    : overwrite_(overwrite), compressionLevel_(compressionLevel) {}

ZipDriver::~ZipDriver() {
  if (zip_.IsOpen()) DiscardWorkingFile();
}

int32_t ZipDriver::OpenWithSettings(const char* archiveName, bool overwrite,
                                    uint32_t compressionLevel) {
  overwrite_ = overwrite;
  compressionLevel_ = compressionLevel;
  return Open(archiveName);
}

int32_t ZipDriver::Open(const char* archiveName) {
  if (archiveName == nullptr) {
    Report(ZEFARCHIVER_ERROR_OPENING_FILE, "");
    return InterfaceStatus(ZipStatus::kParamError);
  }
  const std::string resolved = ResolveArchiveName(archiveName);
  const std::string target = FollowLinks(NativePath(resolved.c_str()));
  // A folder under the name is no file: it is refused below, when the
  // archive cannot be created.
  if (!overwrite_ && FileExists(resolved.c_str())) {
    Report(ZEFARCHIVER_FILE_EXISTS, resolved.c_str());
    return InterfaceStatus(ZipStatus::kParamError);
  }
  // An open archive keeps its name and its file; a second one cannot start.
  if (zip_.IsOpen()) {
    Report(ZEFARCHIVER_ERROR_OPENING_FILE, resolved.c_str());
    return InterfaceStatus(ZipStatus::kIoError);
  }
  resolvedName_ = resolved;
  targetName_ = target;
  workingName_.clear();
  const TargetState state = ExamineTarget(target);
  bool opened = false;
  try {
    if (state == TargetState::Special) {
      // A device or a pipe takes the archive as it is written; a file
      // renamed over it would replace the node itself.
      workingName_ = target;
    } else if (state != TargetState::Refused) {
      workingName_ = CreateWorkingFile(target);
      // A folder that takes no new file may still let an existing file be
      // rewritten in place, at the price of losing it on failure.
      if (workingName_.empty() && state == TargetState::Replaceable) workingName_ = target;
    }
    opened = !workingName_.empty() && zip_.Open(workingName_.c_str());
  } catch (...) {
    // Memory ran out after the working file was made: it goes too.
    if (!workingName_.empty() && workingName_ != target) DiscardWorkingFile();
    workingName_.clear();
    throw;
  }
  if (!opened) {
    if (!workingName_.empty() && workingName_ != target) DiscardWorkingFile();
    workingName_.clear();
    Report(ZEFARCHIVER_ERROR_OPENING_FILE, resolvedName_.c_str());
    return InterfaceStatus(ZipStatus::kIoError);
  }
  return kInterfaceOk;
}

int32_t ZipDriver::Close() { return CloseArchive(true); }

int32_t ZipDriver::CloseArchive(bool keep) {
  if (!zip_.IsOpen()) return InterfaceStatus(zip_.Close());
  int32_t status = InterfaceStatus(zip_.Close());
  int reason = errno;
  if (status == kInterfaceOk && keep) {
    if (CommitWorkingFile(workingName_, targetName_)) {
      workingName_.clear();
      return status;
    }
    reason = errno;
    status = InterfaceStatus(ZipStatus::kIoError);
  }
  DiscardWorkingFile();
  // The reason of a failure is the close's or the commit's, not that of
  // the clean-up after it.
  errno = reason;
  return status;
}

void ZipDriver::DiscardWorkingFile() {
  if (workingName_.empty()) return;
  // A device or a pipe written in place holds no partial archive.
  // The name is native already; removing it directly allocates nothing,
  // so the destructor cannot throw while an exception unwinds through it.
  if (ExamineTarget(workingName_) != TargetState::Special && !RemoveWorkingFile(workingName_)) {
    EmptyWorkingFile(workingName_);
  }
  workingName_.clear();
}

int32_t ZipDriver::Create(const char* archiveName, const ZEFEntryMap& entries,
                          ZEFSourceContext& context) {
  int32_t status = Open(archiveName);
  if (status != kInterfaceOk) return status;
  try {
    status = AddFiles(entries, context, true);
  } catch (...) {
    // Memory ran out: a failed build like any other, and the writer is
    // free for the next one.
    CloseArchive(false);
    throw;
  }
  // Some failures return with the archive still open; it is closed and
  // removed here so that nothing of it is left.
  if (status != kInterfaceOk && zip_.IsOpen()) CloseArchive(false);
  return status;
}

}  // namespace zef
