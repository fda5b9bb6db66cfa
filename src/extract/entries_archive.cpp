// The entries interface's archive: entry information, lookup, streamed
// reads, and extraction through the engine (Extract).
#include "extract/entries_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "extract/catalog_reporter.h"
#include "extract/entry_attributes.h"
#include "extract/entry_path.h"
#include "extract/target_file.h"
#include "platform/code_page_path.h"
#include "platform/creation_mask.h"
#include "platform/file_probe.h"
#include "platform/native_path.h"

namespace zef {
namespace {

// One ReadCurrentFile call answers at most this much, so that its count
// stays a positive 32-bit number.
constexpr size_t kLargestRead = size_t{1} << 30;

// Bit 0 of a ZIP entry's general purpose flags marks its data as encrypted.
constexpr uint32_t kEncryptedFlag = 1;

}  // namespace

// Folds the reader's codes into the smaller set of the interface. A code without a case, such as a
// zlib error, is answered as damaged data.
int EntriesStatus(ZipStatus zipStatus) {
  switch (zipStatus) {
    case ZipStatus::kOk:
      return ZEF_OK;
    case ZipStatus::kIoError:
      return ZEF_ERR_READ;
    case ZipStatus::kEndOfList:
    case ZipStatus::kBadArchive:
      return ZEF_ERR_BAD_ENTRY;
    case ZipStatus::kInternalError:
    case ZipStatus::kNoMemory:
      return ZEF_ERR_NO_MEMORY;
    case ZipStatus::kCrcError:
      return ZEF_ERR_CRC;
    case ZipStatus::kParamError:
      return ZEF_ERR_ARGUMENT;
    case ZipStatus::kShortData:  // inflate ran out of input: the compressed data ended early
      return ZEF_ERR_SHORT_DATA;
    default:
      return ZEF_ERR_BAD_DATA;
  }
}

// The refusal counts only together with kBadArchive, so with kOk or another failure it changes
// nothing. For example, kBadArchive with kMethod gives ZEF_ERR_METHOD, where EntriesStatus alone
// would answer ZEF_ERR_BAD_ENTRY.
int RefusalStatus(EntryRefusal refusal, ZipStatus zipStatus) {
  // The central record may say nothing of what the local header shows.
  if (zipStatus == ZipStatus::kBadArchive && refusal == EntryRefusal::kEncrypted) {
    return ZEF_ERR_ENCRYPTED;
  }
  if (zipStatus == ZipStatus::kBadArchive && refusal == EntryRefusal::kMethod) {
    return ZEF_ERR_METHOD;
  }
  return EntriesStatus(zipStatus);
}

// The extra byte is for the terminator that InfoAt writes after a name filling all 65536 bytes.
EntriesArchive::EntriesArchive()
    : name_(new char[kNameBufferSize + 1]), piece_(new unsigned char[kPieceSize]) {}

int EntriesArchive::Open(const char* path, int* systemError, ZipFileIO* io) {
  // Takes ownership before the probe, so that a return ahead of archive_.Open frees the file
  // object; release then hands it on to the archive.
  std::unique_ptr<ZipFileIO> owned(io);
  int probeError = 0;
  // archive_.Open answers only yes or no. The probe beforehand is what tells a missing file, a
  // folder and an unreadable file apart, with the errno for each.
  switch (ProbeFileForReading(NativePath(path).c_str(), &probeError)) {
    case FileProbe::kReadable:
      break;
    case FileProbe::kMissing:
      *systemError = probeError;
      return ZEF_ERR_NO_FILE;
    case FileProbe::kFolder:
      *systemError = probeError;
      return ZEF_ERR_IS_FOLDER;
    case FileProbe::kNotReadable:
      *systemError = probeError;
      return ZEF_ERR_CANNOT_OPEN;
  }
  if (!archive_.Open(path, owned.release(), UnzipArchive::RecordAtStart::kAccepted)) {
    return archive_.OverlapRefused() ? ZEF_ERR_OVERLAPPED : ZEF_ERR_NOT_ZIP;
  }
  ZipGlobalInfo global;
  archive_.GetGlobalInfo(&global);
  // This count is the bound that MoveTo checks indexes against; the claimed one is kept only to be
  // reported.
  entryCount_ = global.entryCount;
  claimedEntryCount_ = global.claimedEntryCount;
  return ZEF_OK;
}

int EntriesArchive::OpenBeside(const EntriesArchive& other) {
  if (!archive_.OpenBeside(other.archive_)) return ZEF_ERR_CANNOT_OPEN;
  // The directory index is shared, so the counts are copied along with it. An "A" answer and the
  // last extraction folder stay behind with the other archive.
  entryCount_ = other.entryCount_;
  claimedEntryCount_ = other.claimedEntryCount_;
  quiet_ = other.quiet_;
  return ZEF_OK;
}

int EntriesArchive::MoveTo(uint64_t index) {
  // The index is unsigned, so one comparison is enough: with 3 entries, 0 to 2 pass and 3 is
  // refused.
  if (index >= entryCount_) return ZEF_ERR_NO_INDEX;
  // The directory was read into an index at open: any entry, in any order.
  return EntriesStatus(archive_.GoToIndex(index));
}

// The name pointers put into *info lead into this object's own buffers. The next InfoAt overwrites
// them, and OpenEntry, WriteTo and Extract run it too, so a caller who needs a name for longer has
// to copy it.
int EntriesArchive::InfoAt(uint64_t index, zef_entry_info* info) {
  int status = MoveTo(index);
  if (status != ZEF_OK) return status;
  ZipEntryInfo entry;
  status = EntriesStatus(archive_.GetCurrentFileInfo(&entry, name_.get(), kNameBufferSize, nullptr,
                                                     0, nullptr, 0, &storedName_));
  if (status != ZEF_OK) return status;

  // The name as the reader delivers it, in the process's code page.
  const size_t nameLength = std::min<size_t>(entry.nameInCodePageSize, kNameBufferSize);
  name_[nameLength] = '\0';
  // Assigned by length, so a zero byte inside the name does not cut this copy short.
  entryName_.assign(name_.get(), nameLength);
  const std::string& stored = entryName_;
  fileName_ = NativePath(NameAsWritten(stored).c_str());
  *info = zef_entry_info{};
  info->index = index;
  info->name = name_.get();
  info->name_length = nameLength;
  info->stored_name = storedName_.c_str();
  info->stored_name_length = storedName_.size();
  info->file_name = fileName_.c_str();
  info->size = entry.uncompressedSize;
  info->compressed_size = entry.compressedSize;
  info->crc32 = entry.crc32;
  info->method = static_cast<uint16_t>(entry.compressionMethod);
  info->flags = static_cast<uint16_t>(entry.flags);
  info->encrypted = (entry.flags & kEncryptedFlag) != 0;
  info->dos_date_time = entry.dosDateTime;
  // A date/time that names no moment gives no fields, as extraction gives
  // the file no time from it.
  if (IsRealMoment(entry.dateTime)) {
    info->year = entry.dateTime.year;
    // The reader counts months from 0 and the interface from 1, so January changes from 0 to 1.
    info->month = entry.dateTime.month + 1;
    info->day = entry.dateTime.day;
    info->hour = entry.dateTime.hour;
    info->minute = entry.dateTime.minute;
    info->second = entry.dateTime.second;
  }
  info->name_in_code_page = entry.nameFitsCodePage ? 1 : 0;
  info->has_utc_time = entry.hasUtcModificationTime ? 1 : 0;
  // 0 is also a real time, so a caller has to look at has_utc_time before using this value.
  info->utc_time = entry.hasUtcModificationTime ? entry.utcModificationTime : 0;
  info->version_made_by = static_cast<uint16_t>(entry.versionMadeBy);
  info->external_attributes = entry.externalAttributes;
  info->has_unix_mode = HasUnixMode(entry.externalAttributes) ? 1 : 0;
  // The Unix mode sits in the upper 16 bits and the DOS attributes in the lowest byte: 0x81A40020
  // gives mode 0x81A4, octal 100644, and attributes 0x20. The mode is filled in even when
  // has_unix_mode is 0.
  info->unix_mode = entry.externalAttributes >> 16;
  info->dos_attributes = entry.externalAttributes & 0xFF;
  // As extraction decides.
  lastComponent_.assign(stored, LastComponentOffset(stored), std::string::npos);
  const EntryKind kind = KindOfEntry(entry, lastComponent_);
  // The mask is read at the first entry without a Unix mode and kept from then on. Until then
  // creationMask_ is 0, which is what entries with a mode of their own pass along.
  if (!info->has_unix_mode && !creationMaskKnown_) {
    creationMask_ = FileCreationMask();
    creationMaskKnown_ = true;
  }
  const ExtractedAttributes extracted =
      AttributesForExtraction(entry.externalAttributes, kind, creationMask_);
  info->extracted_mode = extracted.mode;
  info->extracted_dos_attributes = extracted.dosAttributes;
  switch (kind) {
    case EntryKind::kFolder:
      info->kind = ZEF_KIND_FOLDER;
      break;
    case EntryKind::kLink:
      info->kind = ZEF_KIND_LINK;
      break;
    case EntryKind::kFile:
      info->kind = ZEF_KIND_FILE;
      break;
  }
  return ZEF_OK;
}

int EntriesArchive::Locate(const char* name, size_t length, uint64_t* index) {
  const ZipStatus status = archive_.LocateFile(name, length);
  // Here the end of the list means that no entry has the name. EntriesStatus would call it a
  // damaged entry, so it is caught first.
  if (status == ZipStatus::kEndOfList) return ZEF_ERR_NOT_FOUND;
  if (status != ZipStatus::kOk) return EntriesStatus(status);
  *index = archive_.CurrentIndex();
  return ZEF_OK;
}

// *info is filled in even when the answer is ZEF_ERR_ENCRYPTED or ZEF_ERR_METHOD. Encryption is
// tested first, so it wins for an entry that is also packed with an unknown method.
int EntriesArchive::ReadableInfoAt(uint64_t index, zef_entry_info* info) {
  const int status = InfoAt(index, info);
  if (status != ZEF_OK) return status;
  if (info->encrypted) return ZEF_ERR_ENCRYPTED;
  // ZIP method 0 is stored data; deflate has the number 8 in ZIP, the same as Z_DEFLATED in zlib.
  if (info->method != 0 && info->method != Z_DEFLATED) return ZEF_ERR_METHOD;
  return ZEF_OK;
}

int EntriesArchive::OpenEntry(uint64_t index) {
  // One entry can be open at a time. The old one is closed before the reader moves to another
  // entry, and its outcome is dropped.
  if (reading_) CloseEntry();
  zef_entry_info info;
  int status = ReadableInfoAt(index, &info);
  if (status != ZEF_OK) return status;
  const ZipStatus opened = archive_.OpenCurrentFile();
  status = RefusalStatus(archive_.LastEntryRefusal(), opened);
  if (status != ZEF_OK) return status;
  // Set only once the reader has opened the data, so after a failure no entry counts as open and
  // Read answers ZEF_ERR_NOT_READING.
  reading_ = true;
  finished_ = false;
  outcome_ = ZEF_OK;
  return ZEF_OK;
}

// The reader's entry is closed in any case, but the status of that close counts only if nothing
// failed before, so the first failure is the one kept. reading_ stays true: the caller still has
// to call CloseEntry.
int EntriesArchive::Finish(int outcome) {
  const ZipStatus closed = archive_.CloseCurrentFile();
  if (outcome == ZEF_OK) outcome = EntriesStatus(closed);
  finished_ = true;
  outcome_ = outcome;
  return outcome;
}

int EntriesArchive::Read(void* buffer, size_t size, size_t* count) {
  *count = 0;
  if (!reading_) return ZEF_ERR_NOT_READING;
  // Reads after the end repeat the outcome: ZEF_OK with a count of 0 after good data, ZEF_ERR_CRC
  // again after a mismatch.
  if (finished_) return outcome_;
  // Must not reach the reader: a count of 0 with data remaining would be taken for short data
  // below.
  if (size == 0) return ZEF_OK;
  uint32_t n = 0;
  // The cap comes before the cast, which would otherwise turn a size of 4 GiB into 0. A larger
  // request is answered in part, and the count says how much came.
  const ZipStatus status =
      archive_.ReadCurrentFile(buffer, static_cast<uint32_t>(std::min(size, kLargestRead)), &n);
  if (status != ZipStatus::kOk) return Finish(EntriesStatus(status));
  *count = n;
  // The entry is finished by the same call that delivers its last bytes, so a CRC mismatch arrives
  // together with a count above 0. An empty entry is complete at its first read and is not
  // mistaken for short data.
  const bool complete = archive_.CurrentFileRemaining() == 0;
  if (n == 0 && !complete) return Finish(ZEF_ERR_SHORT_DATA);
  if (complete) return Finish(ZEF_OK);
  return ZEF_OK;
}

int EntriesArchive::CloseEntry() {
  if (!reading_) return ZEF_ERR_NOT_READING;
  // Closed before its end: nothing was checked.
  if (!finished_) archive_.CloseCurrentFile();
  // Taken before the fields are reset below, which make the object ready for the next OpenEntry.
  const int outcome = finished_ ? outcome_ : ZEF_OK;
  reading_ = false;
  finished_ = false;
  outcome_ = ZEF_OK;
  return outcome;
}

int EntriesArchive::WriteTo(uint64_t index, zef_write_function write, void* context) {
  int status = OpenEntry(index);
  if (status != ZEF_OK) return status;
  for (;;) {
    size_t count = 0;
    status = Read(piece_.get(), kPieceSize, &count);
    // The piece is passed on before the status is looked at, so write also gets the last bytes of
    // an entry whose CRC then fails. Only the final status tells whether the data was good.
    if (count > 0 && write != nullptr && write(context, piece_.get(), count) != 0) {
      CloseEntry();
      return ZEF_ERR_STOPPED;
    }
    // finished_ is needed besides the status, because a good end is also ZEF_OK and later reads
    // would go on answering ZEF_OK with no bytes.
    if (status != ZEF_OK || finished_) break;
  }
  CloseEntry();
  return status;
}

}  // namespace zef

namespace zef {

namespace {

// The interface's status for what the extraction came to; *systemError
// gets the errno behind a write failure or a failed read.
int ExtractionStatus(const ExtractionOutcome& outcome, int* systemError) {
  // Without a default, a compiler can point out a result that has no case. The results that only
  // break share the ending below: the errno and ZEF_ERR_WRITE.
  switch (outcome.result) {
    case ExtractionResult::kWritten:
      return ZEF_OK;
    case ExtractionResult::kKept:
      return ZEF_KEPT;
    case ExtractionResult::kNameRefused:
      return ZEF_ERR_NAME;
    case ExtractionResult::kLinkTargetRefused:
      return ZEF_ERR_LINK_TARGET;
    case ExtractionResult::kNoMemory:
      return ZEF_ERR_NO_MEMORY;
    case ExtractionResult::kDataFailure: {
      // Data that ended early is answered as short whatever the ZIP status says; otherwise the
      // refusal and the status decide.
      const int status = outcome.endedEarly ? ZEF_ERR_SHORT_DATA
                                            : RefusalStatus(outcome.refusal, outcome.zipStatus);
      // Other data failures have no system reason, so *systemError keeps the value it came with.
      if (status == ZEF_ERR_READ) *systemError = outcome.systemError;
      return status;
    }
    case ExtractionResult::kLinkInPath:
    case ExtractionResult::kCannotMakeFolder:
    case ExtractionResult::kCannotWrite:
    case ExtractionResult::kCannotSetPermissions:
    case ExtractionResult::kCannotReplace:
    case ExtractionResult::kCannotMakeLink:
      break;
  }
  *systemError = outcome.systemError;
  return ZEF_ERR_WRITE;
}

}  // namespace

int EntriesArchive::Extract(uint64_t index, const zef_extract_options& options, int* systemError) {
  // The extractor works through the same reader, so an entry still open for reading is closed
  // first.
  if (reading_) CloseEntry();
  // Data this library cannot read is refused from the central record, with
  // no message: the status says why.
  zef_entry_info info;
  const int status = ReadableInfoAt(index, &info);
  if (status != ZEF_OK) return status;

  std::string folder = options.folder != nullptr ? options.folder : "";
  // "out" becomes "out/", while an empty folder stays empty, since a lone "/" would name the root.
  if (!folder.empty() && !EndsWithSeparator(folder)) folder += '/';
  const bool junk = options.junk_paths != 0;
  // Compared after the separator was added, so "out" and "out/" count as the same place. A change
  // of place ends the walk, which gives the folders made so far their modes; this has to happen
  // before the new place is remembered.
  if (folder != lastFolder_ || junk != lastJunk_) extractor_.EndWalk();
  lastFolder_ = folder;
  lastJunk_ = junk;

  ExtractionSettings settings;
  settings.folder = junk ? "" : folder;
  settings.usePaths = !junk;
  settings.refuseZeroByteNames = true;
  // An "A" given in an earlier call holds for the later calls on this archive, ahead of the policy
  // they pass.
  if (options.existing == ZEF_EXISTING_REPLACE || replaceAll_) {
    settings.existing = ExtractionSettings::Existing::kReplace;
  } else if (options.existing == ZEF_EXISTING_KEEP) {
    settings.existing = ExtractionSettings::Existing::kKeep;
  } else if (options.ask != nullptr) {
    settings.existing = ExtractionSettings::Existing::kHostDecides;
    // The lambda refers to the caller's options, which outlive it because the settings end with
    // this call.
    settings.decide = [&](const std::string& path) {
      return options.ask(options.context, path.c_str()) != 0;
    };
  } else {
    settings.existing = ExtractionSettings::Existing::kAsk;
  }
  if (options.progress != nullptr) {
    settings.progress = [&](uint64_t done) { options.progress(options.context, done); };
  }

  // Refusals of the entry itself (its name, a link's target or data) are
  // answered by the status alone; what goes wrong while writing is
  // reported as the reader interface reports it, unless the archive is
  // quiet.
  CatalogReporter catalog(CatalogReporter::Refusals::kUnreported);
  SilentReporter silent;
  // The cast gives both branches of the conditional one type; the two reporter classes have only
  // their base in common.
  ExtractionReporter& reporter = quiet_ ? static_cast<ExtractionReporter&>(silent) : catalog;
  const ExtractionOutcome outcome = extractor_.Extract(archive_, settings, reporter);
  // Remembered here because the extractor reports the "A" in the outcome of a single entry.
  if (outcome.answeredAll) replaceAll_ = true;
  return ExtractionStatus(outcome, systemError);
}

}  // namespace zef
