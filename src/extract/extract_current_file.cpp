// Writing the current entry to disk: a folder, a file with its data, time
// and permission bits, or a symbolic link that stays inside the extraction
// folder; never through a link below that folder.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "extract/driver_messages.h"
#include "extract/entry_attributes.h"
#include "extract/entry_path.h"
#include "extract/target_file.h"
#include "extract/target_folder.h"
#include "extract/unzip_driver.h"
#include "platform/ascii_case.h"
#include "platform/creation_mask.h"
#include "platform/file_ops.h"
#include "platform/held_folder.h"
#include "platform/native_path.h"
#include "platform/pv_error.h"
#include "reporting/report.h"
#include "zefarchiver/utilities.h"

namespace zef {
namespace {

// Entry data is streamed through this one fixed buffer. 8192 bytes is the
// piece size extraction has always used; a 32 KiB buffer measured no faster.
constexpr size_t kReadBufferSize = 8192;
// The output file's own buffer. The pieces stay 8192 bytes; with the C
// library's default 4 KiB buffer each piece became two write calls, a
// quarter of the time of extracting large files.
constexpr size_t kOutputBufferSize = 65536;

}  // namespace

UnzipDriver::Answer UnzipDriver::AskOverwrite(const std::string& targetPath) {
  for (;;) {
    Report(UNZIPDRIVER_FILE_EXISTS, targetPath);
    char answer[2] = {};
    if (std::scanf("%1s", answer) != 1) return Answer::InputEnded;
    const char c = ToUpperAscii(answer[0]);
    if (c == 'Y') return Answer::Yes;
    if (c == 'N') return Answer::No;
    if (c == 'A') return Answer::All;
  }
}

bool UnzipDriver::MayWrite(const std::string& targetPath, bool exists) {
  if (overwrite_ || !exists) return true;
  lastKept_ = true;
  if (existing_ == Existing::Keep) return false;
  if (existing_ == Existing::HostDecides) {
    lastKept_ = !decide_(targetPath);
    return !lastKept_;
  }
  if (inputEnded_) return false;
  switch (AskOverwrite(targetPath)) {
    case Answer::Yes:
      lastKept_ = false;
      return true;
    case Answer::All:
      overwrite_ = true;
      lastKept_ = false;
      return true;
    case Answer::No:
      return false;
    case Answer::InputEnded:
      inputEnded_ = true;
      return false;
  }
  return false;
}

size_t UnzipDriver::RootLength() const {
  // The extraction folder is a plain prefix: what it holds behind its last
  // separator begins the entry's first component.
  return usePaths_ ? LastComponentOffset(extractionFolder_) : 0;
}

bool UnzipDriver::LandsBesideTheFolder(const std::string& fullPath) const {
  // With a prefix that does not end in a separator ("/x/ex"), its last part
  // and the entry's first component make one name: a file of that name
  // stays where the prefix puts it ("/x/exa.txt"), but a folder of that
  // name ("/x/extra/" for "tra/x") would be a folder beside the one the
  // prefix names.
  const size_t root = RootLength();
  return usePaths_ && root < extractionFolder_.size() && LastComponentOffset(fullPath) > root;
}

int32_t UnzipDriver::RefuseLinkInPath(const TargetPlace& place, size_t linkIndex) {
  Report(UNZIPDRIVER_ERROR_OPENING_FILE, place.FolderPath(linkIndex + 1));
  return UNZIPDRIVER_CANNOT_OPEN_TARGET;
}

void UnzipDriver::NoteDataFailure(ZipStatus status) {
  // Before any message is reported, which may leave errno changed.
  dataFailureError_ = errno;
  dataFailure_ = status;
}

int32_t UnzipDriver::ExtractCurrentFile() {
  lastKept_ = false;
  dataFailure_ = ZipStatus::kOk;
  dataFailureError_ = 0;
  std::string fullPath = extractionFolder_;
  ZipEntryInfo info;
  std::string entryName;
  ZipStatus status = archive_.GetCurrentFileInfo(&info, &entryName);
  if (status != ZipStatus::kOk) {
    NoteDataFailure(status);
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_GETCURRENTFILEINFO, status);
    return InterfaceStatus(status);
  }
  std::unique_ptr<char[]> readBuffer;
  try {
    readBuffer.reset(new char[kReadBufferSize]);
  } catch (const std::bad_alloc&) {
    Report(UNZIPDRIVER_MEMORY_ERROR);
    return InterfaceStatus(ZipStatus::kInternalError);
  }

  // A name with a zero byte is used up to it, as a C string would be.
  entryName.resize(std::min(entryName.size(), entryName.find('\0')));
  entryName = NameAsWritten(entryName);
  fullPath += entryName;
  const std::string lastComponent = fullPath.substr(LastComponentOffset(fullPath));

  // Nothing is created, written or removed for an entry that would land
  // outside the extraction folder (or in a folder beside it, see
  // LandsBesideTheFolder), whose name the code page cannot hold, or that
  // the system would take for a device, a stream or a shorter name. Length
  // is the file system's to judge.
  // An entry without a name has no place to be written to either.
  if (entryName.empty() || !info.nameFitsCodePage || !IsContainedEntryName(entryName) ||
      LandsBesideTheFolder(fullPath) ||
      IsNameTheSystemRefuses(fullPath.substr(LastComponentOffset(extractionFolder_)), usePaths_) ||
      (!usePaths_ && !lastComponent.empty() && !IsUsableFileName(lastComponent))) {
    Report(UNZIPDRIVER_ERROR_OPENING_FILE, entryName);
    return UNZIPDRIVER_CANNOT_OPEN_TARGET;
  }

  const EntryKind kind = KindOfEntry(info, lastComponent);
  if (kind == EntryKind::kFolder) {
    if (!usePaths_) return kInterfaceOk;
    // As before, a folder that cannot be made is no failure of its own (the
    // entries inside it report); a link in its path is.
    const TargetPlace place = SplitTarget(fullPath, RootLength(), true);
    size_t stop = 0;
    // Made no more open than it will be (a private folder stays private
    // while it fills, and after an interruption); the owner may write in it
    // until its own mode comes, once its contents are written.
    const uint32_t mask = HasUnixMode(info.externalAttributes) ? 0 : CreationMask();
    const uint32_t finalMode =
        AttributesForExtraction(info.externalAttributes, EntryKind::kFolder, mask).mode;
    const Reach reach = chain_.ReachPlace(place, true, &stop, (finalMode & 0777) | 0700);
    if (reach == Reach::kLink) return RefuseLinkInPath(place, stop);
    if (reach == Reach::kReached) RememberFolder(place, info);
    return kInterfaceOk;
  }

  const std::string targetPath = usePaths_ ? fullPath : lastComponent;
  status = archive_.OpenCurrentFile();
  if (status != ZipStatus::kOk) {
    NoteDataFailure(status);
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_OPENCURRENTFILE);
    Report(UNZIPDRIVER_ERROR_OPENING_FILE, entryName);
    archive_.CloseCurrentFile();
    return InterfaceStatus(status);
  }

  // A link's target is its data, read whole before anything is made.
  std::string linkTarget;
  if (kind == EntryKind::kLink) {
    const int32_t read = ReadLinkTarget(&linkTarget);
    if (read != kInterfaceOk) return read;
  }

  const TargetPlace place = SplitTarget(targetPath, RootLength(), false);
  if (kind == EntryKind::kLink && (linkTarget.size() >= kLongestLinkTarget ||
                                   !IsContainedLinkTarget(linkTarget, place.folders.size()))) {
    // Refused as a name outside the folder is: no question of permissions.
    Report(UNZIPDRIVER_ERROR_OPENING_FILE, targetPath);
    return UNZIPDRIVER_CANNOT_OPEN_TARGET;
  }

  // A first look, making nothing: a link on the way refuses the entry, and
  // anything but a folder under the name (a link too) is an existing file.
  const HeldFolder* folder = nullptr;
  size_t stop = 0;
  const Reach reach = ReachKeptFolder(place, false, &folder, &stop);
  if (reach == Reach::kLink) {
    if (kind != EntryKind::kLink) archive_.CloseCurrentFile();
    return RefuseLinkInPath(place, stop);
  }
  // When every file is overwritten, what is there matters only once the file
  // is made: it is taken to be free, and making it new fails if it is not.
  const bool look = reach == Reach::kReached && !(overwrite_ && kind == EntryKind::kFile);
  const NodeType existing = look ? NodeTypeIn(*folder, place.leaf) : NodeType::kMissing;
  const bool exists = existing != NodeType::kMissing && existing != NodeType::kFolder;

  if (MayWrite(targetPath, exists)) {
    // Both close the entry.
    return kind == EntryKind::kLink ? WriteLink(place, linkTarget, info)
                                    : WriteTargetFile(place, info, readBuffer.get(), existing);
  }
  if (kind == EntryKind::kLink) return kInterfaceOk;

  // A file kept as it was: its entry is closed unread.
  status = archive_.CloseCurrentFile();
  if (status != ZipStatus::kOk) {
    NoteDataFailure(status);
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_CLOSECURRENTFILE);
    return InterfaceStatus(status);
  }
  return kInterfaceOk;
}

int32_t UnzipDriver::ReadLinkTarget(std::string* target) {
  char piece[kReadBufferSize];
  ZipStatus status = ZipStatus::kOk;
  while (target->size() < kLongestLinkTarget) {
    uint32_t n = 0;
    const ZipStatus read = archive_.ReadCurrentFile(piece, sizeof piece, &n);
    if (read != ZipStatus::kOk || (n == 0 && archive_.CurrentFileRemaining() != 0)) {
      NoteDataFailure(read != ZipStatus::kOk ? read : ZipStatus::kShortData);
      ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_UNZREADCURRENTFILE);
      status = read != ZipStatus::kOk ? read : ZipStatus::kBadArchive;
      break;
    }
    if (n == 0) break;
    target->append(piece, n);
  }
  const ZipStatus closeStatus = archive_.CloseCurrentFile();
  if (status == ZipStatus::kOk && closeStatus != ZipStatus::kOk) {
    NoteDataFailure(closeStatus);
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_CLOSECURRENTFILE);
    return InterfaceStatus(closeStatus);
  }
  return InterfaceStatus(status);
}

Reach UnzipDriver::ReachKeptFolder(const TargetPlace& place, bool create, const HeldFolder** folder,
                                   size_t* stop) {
  const Reach reach = chain_.ReachPlace(place, create, stop);
  if (reach == Reach::kReached) *folder = &chain_.Current();
  return reach;
}

void UnzipDriver::ForgetKeptFolder() {
  outputBuffer_.reset();
  chain_.Clear();
  creationMaskKnown_ = false;
}

uint32_t UnzipDriver::CreationMask() {
  if (!creationMaskKnown_) {
    creationMask_ = FileCreationMask();
    creationMaskKnown_ = true;
  }
  return creationMask_;
}

int32_t UnzipDriver::ReachTargetFolder(const TargetPlace& place, const HeldFolder** folder) {
  size_t stop = 0;
  errno = 0;
  const Reach reach = ReachKeptFolder(place, true, folder, &stop);
  if (reach == Reach::kReached) return kInterfaceOk;
  if (reach == Reach::kLink) return RefuseLinkInPath(place, stop);
  const int makeDirError = errno;
  Report(UNZIPDRIVER_ERROR_CREATING_EXTRACTION_DIR);
  if (makeDirError != 0) {
    errno = makeDirError;
    const std::string systemText = pvGetWinErrorMessage(kPvLastError);
    ReportNoNewline(ZEFARCHIVER_ERROR_SYSTEM_ERROR_TEXT, systemText.c_str());
    errno = makeDirError;
    const uint32_t code = GetLastError();
    GetOutputStream() << std::endl << "Code: " << code << std::endl;
  }
  const size_t componentOffset = LastComponentOffset(place.path);
  Report(UNZIPDRIVER_ERROR_OPENING_FILE,
         componentOffset > 0 ? place.path.substr(0, componentOffset - 1) : place.path);
  return UNZIPDRIVER_CANNOT_OPEN_TARGET;
}

int32_t UnzipDriver::WriteLink(const TargetPlace& place, const std::string& linkTarget,
                               const ZipEntryInfo& info) {
  const HeldFolder* folder = nullptr;
  const int32_t reached = ReachTargetFolder(place, &folder);
  if (reached != kInterfaceOk) return reached;
  // What is there goes, as a file would replace it; a folder stays.
  const NodeType existing = NodeTypeIn(*folder, place.leaf);
  if ((existing != NodeType::kMissing &&
       !RemoveExistingFile(*folder, place.leaf, place.path.c_str())) ||
      !MakeLinkIn(*folder, place.leaf, linkTarget)) {
    Report(UNZIPDRIVER_ERROR_CANNOT_CREATE_SYMLINK, place.path.c_str(), linkTarget.c_str());
    return UNZIPDRIVER_CANNOT_OPEN_TARGET;
  }
  // As for files, a time that cannot be set is no failure of the entry.
  UtcMoment time;
  if (EntryModificationTime(info, &time)) SetLinkTimeIn(*folder, place.leaf, time);
  return kInterfaceOk;
}

int32_t UnzipDriver::WriteTargetFile(const TargetPlace& place, const ZipEntryInfo& info,
                                     char* readBuffer, NodeType existing) {
  // The data goes to a file of its own in the target's folder, which takes
  // the name only once it is whole, checked, and has its time and mode: a
  // failure or an interruption leaves no partial file, and the file that
  // had the name as it was.
  PendingFile pending;
  const HeldFolder* folder = nullptr;
  int32_t status = StartTargetFile(place, existing, &folder, pending);
  if (status == kInterfaceOk) status = CopyEntryData(info, readBuffer, pending.stream());
  // The entry is closed in every case; after its data was read whole, the
  // close compares the CRC.
  const ZipStatus closed = archive_.CloseCurrentFile();
  if (status == kInterfaceOk && closed != ZipStatus::kOk) {
    NoteDataFailure(closed);
    ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_CLOSECURRENTFILE);
    status = InterfaceStatus(closed);
  }
  if (status == kInterfaceOk) status = FinishTargetFile(*folder, place, info, pending);
  return status;
}

int32_t UnzipDriver::ReportNotReplaced(const HeldFolder& folder, const TargetPlace& place) {
  const int reason = errno;
  if (NodeTypeIn(folder, place.leaf) != NodeType::kMissing) {
    Report(UNZIPDRIVER_REMOVE_FAILED, place.path);
  }
  Report(UNZIPDRIVER_ERROR_OPENING_FILE, place.path);
  errno = reason;
  return UNZIPDRIVER_CANNOT_OPEN_TARGET;
}

int32_t UnzipDriver::StartTargetFile(const TargetPlace& place, NodeType existing,
                                     const HeldFolder** folder, PendingFile& pending) {
  const int32_t reached = ReachTargetFolder(place, folder);
  if (reached != kInterfaceOk) return reached;
  // A folder under the name is never replaced. What the first look found
  // is known; anything else shows at the rename.
  if (existing == NodeType::kFolder ||
      (existing != NodeType::kMissing && existing != NodeType::kFile &&
       NodeTypeIn(**folder, place.leaf) == NodeType::kFolder)) {
    errno = EISDIR;
    return ReportNotReplaced(**folder, place);
  }
  if (!CreatePendingFileIn(**folder, pending)) return ReportNotReplaced(**folder, place);
  // Kept for the walk's later files; outlives this one.
  try {
    if (!outputBuffer_) outputBuffer_.reset(new char[kOutputBufferSize]);
  } catch (const std::bad_alloc&) {
    // The stream's own buffer serves instead: slower, not wrong.
  }
  if (outputBuffer_) std::setvbuf(pending.stream(), outputBuffer_.get(), _IOFBF, kOutputBufferSize);
  return kInterfaceOk;
}

int32_t UnzipDriver::CopyEntryData(const ZipEntryInfo& info, char* readBuffer, std::FILE* out) {
  uint64_t delivered = 0;
  for (;;) {
    uint32_t n = 0;
    const ZipStatus read = archive_.ReadCurrentFile(readBuffer, kReadBufferSize, &n);
    if (read != ZipStatus::kOk || (n == 0 && delivered != info.uncompressedSize)) {
      // Data that ends before its declared size was not read whole.
      NoteDataFailure(read != ZipStatus::kOk ? read : ZipStatus::kShortData);
      ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_UNZREADCURRENTFILE);
      return InterfaceStatus(read != ZipStatus::kOk ? read : ZipStatus::kBadArchive);
    }
    if (n == 0) break;
    if (std::fwrite(readBuffer, n, 1, out) != 1) {
      Report(UNZIPDRIVER_ERROR_WRITING_EXTRACTED_FILE);
      return UNZIPDRIVER_WRITE_FAILED;
    }
    delivered += n;
    if (pieceHook_) pieceHook_(delivered);
  }
  // The last buffered piece reaches the disk here, before the time is set
  // (a later write would move it).
  if (std::fflush(out) != 0) {
    Report(UNZIPDRIVER_ERROR_WRITING_EXTRACTED_FILE);
    return UNZIPDRIVER_WRITE_FAILED;
  }
  return kInterfaceOk;
}

int32_t UnzipDriver::FinishTargetFile(const HeldFolder& folder, const TargetPlace& place,
                                      const ZipEntryInfo& info, PendingFile& pending) {
  // Time and mode go through the open file. A UTC time is exact; the DOS
  // time is local time of some zone.
  std::FILE* const out = pending.stream();
  if (info.hasUtcModificationTime) {
    SetOpenFileLastWriteTime(out, info.utcModificationTime, info.utcModificationNanoseconds);
  } else {
    SetOpenFileDosDateTime(out, info.dosDateTime);
  }
  const uint32_t mask = HasUnixMode(info.externalAttributes) ? 0 : CreationMask();
  const ExtractedAttributes attributes =
      AttributesForExtraction(info.externalAttributes, EntryKind::kFile, mask);
  if (!SetOpenFileAttributes(out, pending.path().c_str(), attributes.mode,
                             attributes.dosAttributes)) {
    Report(UNZIPDRIVER_ERROR_SETTING_PERMISSIONS, place.path);
    return UNZIPDRIVER_WRITE_FAILED;
  }
  if (CommitPendingFile(pending, place.leaf)) return kInterfaceOk;
  if (!pending.pending()) {
    // The last of the data could not be written.
    Report(UNZIPDRIVER_ERROR_WRITING_EXTRACTED_FILE);
    return UNZIPDRIVER_WRITE_FAILED;
  }
  // A read-only file refuses to be replaced on Windows: its mark is
  // cleared and the move tried once more. A folder is never replaced.
  if (IsAccessDeniedError(GetLastError()) && NodeTypeIn(folder, place.leaf) == NodeType::kFile) {
    const uint32_t refusal = GetLastError();
    if (ClearReadOnlyIn(folder, place.leaf)) {
      if (CommitPendingFile(pending, place.leaf)) return kInterfaceOk;
    } else {
      Report(UNZIPDRIVER_WRITE_ACCESS_DENIED, place.path);
      errno = static_cast<int>(refusal);
    }
  }
  return ReportNotReplaced(folder, place);
}

}  // namespace zef
