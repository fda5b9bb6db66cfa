// Writing a file entry: its data goes to a pending file in the target's
// folder, which takes the name only once it is whole, checked, and has its
// time and mode.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "extract/entry_attributes.h"
#include "extract/extractor.h"
#include "extract/target_file.h"
#include "platform/file_ops.h"
#include "platform/held_folder.h"

namespace zef {
namespace {

// The output file's own buffer. The pieces stay 8192 bytes; with the C
// library's default 4 KiB buffer each piece became two write calls, a
// quarter of the time of extracting large files.
constexpr size_t kOutputBufferSize = 65536;

}  // namespace

void Extractor::WriteTargetFile(Run& run, const TargetPlace& place, const ZipEntryInfo& info,
                                NodeType existing) {
  // A failure or an interruption leaves no partial file, and the file that
  // had the name as it was.
  PendingFile pending;
  const HeldFolder* folder = nullptr;
  bool written = StartTargetFile(run, place, existing, &folder, pending) &&
                 CopyEntryData(run, info, pending.stream());
  // The entry is closed in every case; after its data was read whole, the
  // close compares the CRC.
  const ZipStatus closed = run.archive->CloseCurrentFile();
  if (written && closed != ZipStatus::kOk) {
    FailData(run, closed, DataStep::kClose);
    written = false;
  }
  if (written) FinishTargetFile(run, *folder, place, info, pending);
}

void Extractor::FailNotReplaced(Run& run, const HeldFolder& folder, const TargetPlace& place) {
  const int reason = errno;
  const bool present = NodeTypeIn(folder, place.leaf) != NodeType::kMissing;
  errno = reason;
  Fail(run, ExtractionResult::kCannotReplace, place.path);
  run.outcome.existingPresent = present;
}

bool Extractor::StartTargetFile(Run& run, const TargetPlace& place, NodeType existing,
                                const HeldFolder** folder, PendingFile& pending) {
  if (!ReachTargetFolder(run, place, folder)) return false;
  // A folder under the name is never replaced. What the first look found
  // is known; anything else shows at the rename.
  if (existing == NodeType::kFolder ||
      (existing != NodeType::kMissing && existing != NodeType::kFile &&
       NodeTypeIn(**folder, place.leaf) == NodeType::kFolder)) {
    errno = EISDIR;
    FailNotReplaced(run, **folder, place);
    return false;
  }
  if (!CreatePendingFileIn(**folder, pending)) {
    FailNotReplaced(run, **folder, place);
    return false;
  }
  // Kept for the walk's later files; outlives this one.
  try {
    if (!outputBuffer_) outputBuffer_.reset(new char[kOutputBufferSize]);
  } catch (const std::bad_alloc&) {
    // The stream's own buffer serves instead: slower, not wrong.
  }
  if (outputBuffer_) std::setvbuf(pending.stream(), outputBuffer_.get(), _IOFBF, kOutputBufferSize);
  return true;
}

bool Extractor::CopyEntryData(Run& run, const ZipEntryInfo& info, std::FILE* out) {
  UnzipArchive& archive = *run.archive;
  const std::function<void(uint64_t)>& progress = run.settings->progress;
  uint64_t delivered = 0;
  for (;;) {
    uint32_t n = 0;
    const ZipStatus read = archive.ReadCurrentFile(run.readBuffer, kReadBufferSize, &n);
    if (read != ZipStatus::kOk || (n == 0 && delivered != info.uncompressedSize)) {
      // Data that ends before its declared size was not read whole.
      FailData(run, read != ZipStatus::kOk ? read : ZipStatus::kShortData, DataStep::kRead);
      run.outcome.endedEarly = read == ZipStatus::kOk;
      return false;
    }
    if (n == 0) break;
    if (std::fwrite(run.readBuffer, n, 1, out) != 1) {
      Fail(run, ExtractionResult::kCannotWrite, std::string());
      return false;
    }
    delivered += n;
    if (progress) progress(delivered);
  }
  // The last buffered piece reaches the disk here, before the time is set
  // (a later write would move it).
  if (std::fflush(out) != 0) {
    Fail(run, ExtractionResult::kCannotWrite, std::string());
    return false;
  }
  return true;
}

void Extractor::FinishTargetFile(Run& run, const HeldFolder& folder, const TargetPlace& place,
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
    return Fail(run, ExtractionResult::kCannotSetPermissions, place.path);
  }
  if (CommitPendingFile(pending, place.leaf)) return;
  if (!pending.pending()) {
    // The last of the data could not be written.
    return Fail(run, ExtractionResult::kCannotWrite, std::string());
  }
  // A read-only file refuses to be replaced on Windows: its mark is
  // cleared and the move tried once more. A folder is never replaced.
  if (IsAccessDeniedError(GetLastError()) && NodeTypeIn(folder, place.leaf) == NodeType::kFile) {
    const uint32_t refusal = GetLastError();
    if (ClearReadOnlyIn(folder, place.leaf)) {
      if (CommitPendingFile(pending, place.leaf)) return;
    } else {
      run.outcome.accessDenied = true;
      errno = static_cast<int>(refusal);
    }
  }
  FailNotReplaced(run, folder, place);
}

}  // namespace zef
