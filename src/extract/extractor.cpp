// The extraction of one entry: the checks of its name, the walk to its
// place, the overwrite rule, folders and links. Files are written in
// extractor_file.cpp, folders finished in folder_finish.cpp.
#include "extract/extractor.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "extract/entry_attributes.h"
#include "extract/entry_path.h"
#include "extract/target_file.h"
#include "platform/creation_mask.h"
#include "platform/file_names.h"
#include "platform/file_ops.h"
#include "platform/native_path.h"

namespace zef {

ExtractionOutcome Extractor::Extract(UnzipArchive& archive, const ExtractionSettings& settings,
                                     ExtractionReporter& reporter) {
  Run run;
  run.archive = &archive;
  run.settings = &settings;
  run.reporter = &reporter;
  run.replace = settings.existing == ExtractionSettings::Existing::kReplace;
  // What no failing call set stays 0.
  errno = 0;
  ExtractEntry(run);
  reporter.Report(run.outcome);
  return run.outcome;
}

void Extractor::Fail(Run& run, ExtractionResult result, const std::string& path) {
  run.outcome.result = result;
  run.outcome.systemError = errno;
  run.outcome.systemCode = static_cast<uint32_t>(errno);
  run.outcome.path = path;
}

void Extractor::FailData(Run& run, ZipStatus status, DataStep step) {
  Fail(run, ExtractionResult::kDataFailure, std::string());
  run.outcome.zipStatus = status;
  run.outcome.step = step;
}

bool Extractor::MayWrite(Run& run, const std::string& targetPath, bool exists) {
  if (run.replace || !exists) return true;
  run.outcome.result = ExtractionResult::kKept;
  const ExtractionSettings& settings = *run.settings;
  if (settings.existing == ExtractionSettings::Existing::kKeep) return false;
  if (settings.existing == ExtractionSettings::Existing::kHostDecides) {
    if (!settings.decide(targetPath)) return false;
    run.outcome.result = ExtractionResult::kWritten;
    return true;
  }
  if (inputEnded_) return false;
  switch (run.reporter->AskToReplace(targetPath)) {
    case ReplaceAnswer::kAll:
      run.replace = true;
      run.outcome.answeredAll = true;
      run.outcome.result = ExtractionResult::kWritten;
      return true;
    case ReplaceAnswer::kYes:
      run.outcome.result = ExtractionResult::kWritten;
      return true;
    case ReplaceAnswer::kNo:
      return false;
    case ReplaceAnswer::kInputEnded:
      inputEnded_ = true;
      return false;
  }
  return false;
}

size_t Extractor::RootLength(const ExtractionSettings& settings) const {
  // The extraction folder is a plain prefix: what it holds behind its last
  // separator begins the entry's first component.
  return settings.usePaths ? LastComponentOffset(settings.folder) : 0;
}

bool Extractor::LandsBesideTheFolder(const ExtractionSettings& settings,
                                     const std::string& fullPath) const {
  // With a prefix that does not end in a separator ("/x/ex"), its last part
  // and the entry's first component make one name: a file of that name
  // stays where the prefix puts it ("/x/exa.txt"), but a folder of that
  // name ("/x/extra/" for "tra/x") would be a folder beside the one the
  // prefix names.
  const size_t root = RootLength(settings);
  return settings.usePaths && root < settings.folder.size() && LastComponentOffset(fullPath) > root;
}

void Extractor::RefuseLinkInPath(Run& run, const TargetPlace& place, size_t linkIndex) {
  Fail(run, ExtractionResult::kLinkInPath, place.FolderPath(linkIndex + 1));
}

void Extractor::ExtractEntry(Run& run) {
  UnzipArchive& archive = *run.archive;
  const ExtractionSettings& settings = *run.settings;
  ZipEntryInfo info;
  std::string entryName;
  ZipStatus status = archive.GetCurrentFileInfo(&info, &entryName);
  if (status != ZipStatus::kOk) return FailData(run, status, DataStep::kEntryInfo);
  std::unique_ptr<char[]> readBuffer;
  try {
    readBuffer.reset(new char[kReadBufferSize]);
  } catch (const std::bad_alloc&) {
    return Fail(run, ExtractionResult::kNoMemory, entryName);
  }
  run.readBuffer = readBuffer.get();

  const bool zeroByte = entryName.find('\0') != std::string::npos;
  // A name with a zero byte is used up to it, as a C string would be.
  entryName.resize(std::min(entryName.size(), entryName.find('\0')));
  entryName = NameAsWritten(entryName);
  const std::string fullPath = settings.folder + entryName;
  const std::string lastComponent = fullPath.substr(LastComponentOffset(fullPath));

  // Nothing is created, written or removed for an entry that would land
  // outside the extraction folder (or in a folder beside it, see
  // LandsBesideTheFolder), whose name the code page cannot hold, or that
  // the system would take for a device, a stream or a shorter name. Length
  // is the file system's to judge.
  // An entry without a name has no place to be written to either.
  if ((zeroByte && settings.refuseZeroByteNames) || entryName.empty() || !info.nameFitsCodePage ||
      !IsContainedEntryName(entryName) || LandsBesideTheFolder(settings, fullPath) ||
      IsNameTheSystemRefuses(fullPath.substr(LastComponentOffset(settings.folder)),
                             settings.usePaths) ||
      (!settings.usePaths && !lastComponent.empty() && !IsUsableFileName(lastComponent))) {
    return Fail(run, ExtractionResult::kNameRefused, entryName);
  }

  const EntryKind kind = KindOfEntry(info, lastComponent);
  if (kind == EntryKind::kFolder) return MakeFolderEntry(run, fullPath, info);
  run.outcome.link = kind == EntryKind::kLink;

  const std::string targetPath = settings.usePaths ? fullPath : lastComponent;
  status = archive.OpenCurrentFile();
  if (status != ZipStatus::kOk) {
    FailData(run, status, DataStep::kOpen);
    run.outcome.refusal = archive.LastEntryRefusal();
    run.outcome.path = entryName;
    archive.CloseCurrentFile();
    return;
  }

  // A link's target is its data, read whole before anything is made.
  std::string linkTarget;
  if (kind == EntryKind::kLink && !ReadLinkTarget(run, &linkTarget)) return;

  const TargetPlace place = SplitTarget(targetPath, RootLength(settings), false);
  if (kind == EntryKind::kLink && (linkTarget.size() >= kLongestLinkTarget ||
                                   !IsContainedLinkTarget(linkTarget, place.folders.size()))) {
    // Refused as a name outside the folder is: no question of permissions.
    return Fail(run, ExtractionResult::kLinkTargetRefused, targetPath);
  }

  // A first look, making nothing: a link on the way refuses the entry, and
  // anything but a folder under the name (a link too) is an existing file.
  const HeldFolder* folder = nullptr;
  size_t stop = 0;
  const Reach reach = ReachKeptFolder(place, false, &folder, &stop);
  if (reach == Reach::kLink) {
    RefuseLinkInPath(run, place, stop);
    if (kind != EntryKind::kLink) archive.CloseCurrentFile();
    return;
  }
  // When every file is overwritten, what is there matters only once the file
  // is made: it is taken to be free, and making it new fails if it is not.
  const bool look = reach == Reach::kReached && !(run.replace && kind == EntryKind::kFile);
  const NodeType existing = look ? NodeTypeIn(*folder, place.leaf) : NodeType::kMissing;
  const bool exists = existing != NodeType::kMissing && existing != NodeType::kFolder;

  if (MayWrite(run, targetPath, exists)) {
    // Both close the entry.
    if (kind == EntryKind::kLink) return WriteLink(run, place, linkTarget, info);
    return WriteTargetFile(run, place, info, existing);
  }
  if (kind == EntryKind::kLink) return;

  // A file kept as it was: its entry is closed unread.
  status = archive.CloseCurrentFile();
  if (status != ZipStatus::kOk) FailData(run, status, DataStep::kClose);
}

void Extractor::MakeFolderEntry(Run& run, const std::string& fullPath, const ZipEntryInfo& info) {
  if (!run.settings->usePaths) return;
  // As before, a folder that cannot be made is no failure of its own (the
  // entries inside it report); a link in its path is.
  const TargetPlace place = SplitTarget(fullPath, RootLength(*run.settings), true);
  size_t stop = 0;
  // Made no more open than it will be (a private folder stays private
  // while it fills, and after an interruption); the owner may write in it
  // until its own mode comes, once its contents are written.
  const uint32_t mask = HasUnixMode(info.externalAttributes) ? 0 : CreationMask();
  const uint32_t finalMode =
      AttributesForExtraction(info.externalAttributes, EntryKind::kFolder, mask).mode;
  const Reach reach = chain_.ReachPlace(place, true, &stop, (finalMode & 0777) | 0700);
  if (reach == Reach::kLink) return RefuseLinkInPath(run, place, stop);
  if (reach == Reach::kReached) RememberFolder(place, info);
}

bool Extractor::ReadLinkTarget(Run& run, std::string* target) {
  UnzipArchive& archive = *run.archive;
  bool read = true;
  while (target->size() < kLongestLinkTarget) {
    uint32_t n = 0;
    const ZipStatus status = archive.ReadCurrentFile(run.readBuffer, kReadBufferSize, &n);
    if (status != ZipStatus::kOk || (n == 0 && archive.CurrentFileRemaining() != 0)) {
      FailData(run, status != ZipStatus::kOk ? status : ZipStatus::kShortData, DataStep::kRead);
      run.outcome.endedEarly = status == ZipStatus::kOk;
      read = false;
      break;
    }
    if (n == 0) break;
    target->append(run.readBuffer, n);
  }
  const ZipStatus closed = archive.CloseCurrentFile();
  if (read && closed != ZipStatus::kOk) {
    FailData(run, closed, DataStep::kClose);
    return false;
  }
  return read;
}

Reach Extractor::ReachKeptFolder(const TargetPlace& place, bool create, const HeldFolder** folder,
                                 size_t* stop) {
  const Reach reach = chain_.ReachPlace(place, create, stop);
  if (reach == Reach::kReached) *folder = &chain_.Current();
  return reach;
}

void Extractor::ForgetKeptFolder() {
  outputBuffer_.reset();
  chain_.Clear();
  creationMaskKnown_ = false;
}

uint32_t Extractor::CreationMask() {
  if (!creationMaskKnown_) {
    creationMask_ = FileCreationMask();
    creationMaskKnown_ = true;
  }
  return creationMask_;
}

bool Extractor::ReachTargetFolder(Run& run, const TargetPlace& place, const HeldFolder** folder) {
  size_t stop = 0;
  errno = 0;
  const Reach reach = ReachKeptFolder(place, true, folder, &stop);
  if (reach == Reach::kReached) return true;
  if (reach == Reach::kLink) {
    RefuseLinkInPath(run, place, stop);
    return false;
  }
  const int makeDirError = errno;
  const uint32_t systemCode = GetLastError();
  const size_t componentOffset = LastComponentOffset(place.path);
  Fail(run, ExtractionResult::kCannotMakeFolder,
       componentOffset > 0 ? place.path.substr(0, componentOffset - 1) : place.path);
  run.outcome.systemError = makeDirError;
  run.outcome.systemCode = systemCode;
  return false;
}

void Extractor::WriteLink(Run& run, const TargetPlace& place, const std::string& linkTarget,
                          const ZipEntryInfo& info) {
  const HeldFolder* folder = nullptr;
  if (!ReachTargetFolder(run, place, &folder)) return;
  // What is there goes, as a file would replace it; a folder stays.
  const NodeType existing = NodeTypeIn(*folder, place.leaf);
  if ((existing != NodeType::kMissing &&
       !RemoveExistingFile(*folder, place.leaf, place.path.c_str())) ||
      !MakeLinkIn(*folder, place.leaf, linkTarget)) {
    Fail(run, ExtractionResult::kCannotMakeLink, place.path);
    run.outcome.linkTarget = linkTarget;
    return;
  }
  // As for files, a time that cannot be set is no failure of the entry.
  UtcMoment time;
  if (EntryModificationTime(info, &time)) SetLinkTimeIn(*folder, place.leaf, time);
}

}  // namespace zef
