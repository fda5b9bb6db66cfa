#include "create/archive_builder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>

#include "create/build_services.h"
#include "platform/file_status.h"
#include "platform/local_time.h"
#include "platform/native_file.h"
#include "platform/native_path.h"
#include "platform/working_file.h"
#include "reporting/report.h"
#include "zip/zip_headers.h"

namespace zef {
namespace {

constexpr uint32_t kPieceSize = 65536;
constexpr size_t kMaxNameSize = 0xFFFF;
constexpr uint32_t kPermissionMask = 07777;
constexpr uint32_t kDosFolder = 0x10;
constexpr uint32_t kExecuteBits = 0111;

// Closes a source however the copy ends.
struct SourceFile {
  NativeFile file;
  ~SourceFile() {
    if (file != kNoNativeFile) CloseNativeFile(file);
  }
};

}  // namespace

ArchiveBuilder::ArchiveBuilder(const zef_writer_options& options)
    : options_(options), buffer_(new unsigned char[kPieceSize]) {}

ArchiveBuilder::~ArchiveBuilder() { Abort(); }

int ArchiveBuilder::OpenPath(const char* path, int* systemError) {
  givenName_ = path;
  const std::string target = FollowLinks(NativePath(path));
  const TargetState state = ExamineTarget(target);
  FileStatus status;
  if (state == TargetState::Refused && GetFileStatus(target.c_str(), status) && status.isFolder) {
    *systemError = EISDIR;
    return ZEF_ERR_IS_FOLDER;
  }
  if (options_.keep_existing != 0 && state != TargetState::Absent) return ZEF_ERR_EXISTS;
  if (state == TargetState::Refused) {
    *systemError = EACCES;
    return ZEF_ERR_WRITE;
  }
  // A device or a pipe takes the archive as it is written, in order: a
  // file renamed over it would replace the node itself, and it has no
  // offsets to write at.
  inPlace_ = state == TargetState::Special;
  if (inPlace_) {
    errno = 0;
    device_ = OpenNativeFile(target.c_str(), NativeFileAccess::kCreate);
    if (device_ == kNoNativeFile) {
      *systemError = errno;
      return ZEF_ERR_WRITE;
    }
    targetName_ = target;
    stream_ = new StreamFileIO(&ArchiveBuilder::WriteToDevice, this);
    if (!zip_.Open("", stream_, ZipArchive::Output::kStreaming)) {
      CloseDevice();
      return ZEF_ERR_WRITE;
    }
    const int started = StartPipeline();
    if (started != ZEF_OK) Abort();
    return started;
  }
  errno = 0;
  workingName_ = inPlace_ ? target : CreateWorkingFile(target);
  // A folder that takes no new file may still let the file be rewritten
  // where it is, at the price of losing it on failure.
  if (workingName_.empty() && options_.rewrite_in_place != 0 && state == TargetState::Replaceable) {
    workingName_ = target;
    rewritten_ = true;
  }
  if (workingName_.empty()) {
    *systemError = errno;
    return ZEF_ERR_WRITE;
  }
  targetName_ = target;
  // A pipe cannot go back to patch a header.
  const auto output = inPlace_ ? ZipArchive::Output::kStreaming : ZipArchive::Output::kSeekable;
  if (!zip_.Open(workingName_.c_str(), nullptr, output)) {
    *systemError = errno;
    if (rewritten_) workingName_.clear();  // it was not touched
    DiscardWorkingFile();
    return ZEF_ERR_WRITE;
  }
  const int started = StartPipeline();
  if (started != ZEF_OK) DiscardWorkingFile();
  return started;
}

int ArchiveBuilder::OpenStream(zef_write_function write, void* context) {
  // The host's sink is called through the builder, which so knows of a
  // stop even after the archive has let its stream go.
  hostWrite_ = write;
  hostContext_ = context;
  stream_ = new StreamFileIO(&ArchiveBuilder::ForwardWrite, this);
  if (!zip_.Open("", stream_, ZipArchive::Output::kStreaming)) return ZEF_ERR_WRITE;
  return StartPipeline();
}

int ArchiveBuilder::CheckName(const char* name, bool folder, std::string* stored) const {
  std::string entry = name;
  if (folder && (entry.empty() || entry.back() != '/')) entry += '/';
  // Names extraction would refuse are refused here, before anything is
  // written: empty, absolute, or climbing out through "..".
  if (entry.empty() || entry == "/" || entry.size() > kMaxNameSize || entry[0] == '/')
    return ZEF_ERR_NAME;
  size_t start = 0;
  while (start <= entry.size()) {
    size_t end = entry.find('/', start);
    if (end == std::string::npos) end = entry.size();
    if (entry.compare(start, end - start, "..") == 0) return ZEF_ERR_NAME;
    start = end + 1;
  }
  if (names_.count(entry) != 0) return ZEF_ERR_NAME_TAKEN;
  *stored = std::move(entry);
  return ZEF_OK;
}

void ArchiveBuilder::ApplySettings(const zef_entry_settings& settings, uint32_t defaultPermissions,
                                   EntryMeta* meta) const {
  meta->level = settings.level >= 0 ? settings.level : options_.level;
  const uint32_t permissions =
      settings.mode != 0 ? settings.mode & kPermissionMask : defaultPermissions;
  meta->mode = (meta->mode & kUnixTypeMask) | permissions;
  if (settings.has_time != 0) {
    meta->hasTime = true;
    meta->utcTime = settings.time;
    meta->localFields = LocalFieldsOf(settings.time);
  } else if (!meta->hasTime) {
    meta->hasTime = true;
    meta->utcTime = static_cast<int64_t>(std::time(nullptr));
    meta->localFields = LocalFieldsOf(meta->utcTime);
  }
}

int ArchiveBuilder::StartPipeline() {
  // 0 asks for one thread per core; one thread is the caller's own. More
  // than 64 would only cost memory (2 MiB a block).
  unsigned threads = options_.threads;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, 64u);
  try {
    if (!tail_) tail_.reset(new uint8_t[kDictionarySize]);
  } catch (const std::bad_alloc&) {
    return ZEF_ERR_NO_MEMORY;
  }
  return pipeline_.Start(threads == 1 ? 0 : threads) ? ZEF_OK : ZEF_ERR_NO_MEMORY;
}

int ArchiveBuilder::BeginEntry(const EntryMeta& meta) {
  pending_.push_back(meta);
  names_.insert(meta.name);
  return NewBlock(true);
}

int ArchiveBuilder::NewBlock(bool first) {
  // An entry expected to be small goes into a small block; the layout
  // depends on the expected size alone, never on which blocks are free.
  const EntryMeta& meta = pending_.back();
  const size_t limit =
      first && meta.expectedSize <= kSmallBlockSize ? kSmallBlockSize : kDataBlockSize;
  DataBlock* block = nullptr;
  while ((block = pipeline_.Next(limit)) == nullptr) {
    // Every block is out: the oldest is written, once compressed, to make room.
    const int written = WriteBlock(*pipeline_.Oldest(true));
    if (written != ZEF_OK) return written;
  }
  block->limit = limit;
  block->size = 0;
  block->deflate = meta.level != 0;
  block->level = meta.level;
  block->first = first;
  block->last = false;
  block->dictionarySize = first ? 0 : tailSize_;
  if (!first) std::memcpy(block->dictionary.get(), tail_.get(), tailSize_);
  block_ = block;
  return ZEF_OK;
}

int ArchiveBuilder::SubmitBlock(bool last) {
  DataBlock& block = *block_;
  block.last = last;
  if (!last) {
    // The next block starts with this one's end as its dictionary.
    tailSize_ = static_cast<uint32_t>(std::min<size_t>(block.size, kDictionarySize));
    std::memcpy(tail_.get(), block.input.get() + block.size - tailSize_, tailSize_);
  }
  block_ = nullptr;
  pipeline_.Submit();
  return Drain(false);
}

int ArchiveBuilder::TakeData(const EntryMeta& meta, const void* data, size_t size, uint64_t* done) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  while (size > 0) {
    if (block_->size == block_->limit) {
      int status = SubmitBlock(false);
      if (status == ZEF_OK) status = NewBlock(false);
      if (status != ZEF_OK) return status;
    }
    const size_t piece = std::min({size, size_t{kPieceSize}, block_->limit - block_->size});
    std::memcpy(block_->input.get() + block_->size, in, piece);
    block_->size += piece;
    in += piece;
    size -= piece;
    *done += piece;
    if (options_.progress != nullptr) options_.progress(options_.context, meta.name.c_str(), *done);
  }
  return ZEF_OK;
}

int ArchiveBuilder::EndEntry() { return SubmitBlock(true); }

int ArchiveBuilder::Drain(bool wait) {
  while (!incomplete_ && pipeline_.HasSubmitted()) {
    DataBlock* block = pipeline_.Oldest(wait);
    if (block == nullptr) break;
    const int status = WriteBlock(*block);
    if (status != ZEF_OK) return status;
  }
  return incomplete_ ? ZEF_ERR_INCOMPLETE : ZEF_OK;
}

int ArchiveBuilder::WriteBlock(const DataBlock& block) {
  const EntryMeta& meta = pending_.front();
  if (block.failed) return Spoil(meta.name, ZEF_ERR_NO_MEMORY);
  ZipStatus status = ZipStatus::kOk;
  if (block.first) {
    ZipNewEntryInfo info;
    info.externalAttributes = meta.mode << 16;
    if ((meta.mode & kUnixTypeMask) == kUnixFolderType) info.externalAttributes |= kDosFolder;
    info.externalAttributes |= meta.dosAttributes;
    info.expectedSize = meta.expectedSize;
    if (meta.hasTime) {
      info.dosDateTime = DosDateTimeOfLocalFields(meta.localFields);
      info.hasUtcModificationTime = options_.utc_times != 0;
      info.utcModificationTime = meta.utcTime;
    }
    const int method = meta.level != 0 ? 8 : 0;
    status = zip_.OpenFileInZip(meta.name.c_str(), &info, method, meta.level, true);
  }
  if (status == ZipStatus::kOk)
    status = zip_.WriteCompressedInZip(block.Data(), static_cast<uint32_t>(block.DataSize()),
                                       block.crc, block.size);
  if (status == ZipStatus::kOk && block.first && block.text) zip_.MarkTextInZip();
  if (status == ZipStatus::kOk && block.last) status = zip_.CloseFileInZip();
  if (status != ZipStatus::kOk)
    return Spoil(meta.name,
                 status == ZipStatus::kInternalError ? ZEF_ERR_NO_MEMORY : StatusOfWriteFailure());
  if (block.last) pending_.pop_front();
  pipeline_.Release();
  return ZEF_OK;
}

int ArchiveBuilder::Spoil(const std::string& name, int status) {
  if (!incomplete_) {
    failedName_ = name;
    if (options_.failed != nullptr) options_.failed(options_.context, name.c_str(), status);
  }
  incomplete_ = true;
  block_ = nullptr;
  // Blocks still being compressed are of no use now.
  pipeline_.Stop();
  return status;
}

int ArchiveBuilder::SpoilCurrent(const std::string& name, int status) {
  if (incomplete_) return ZEF_ERR_INCOMPLETE;
  const int earlier = Drain(true);
  if (earlier != ZEF_OK) return earlier;
  return Spoil(name, status);
}

int ArchiveBuilder::StatusOfWriteFailure() {
  if (sinkStopped_) return ZEF_ERR_STOPPED;
  SetSystemError(device_ != kNoNativeFile ? deviceError_ : errno);
  return ZEF_ERR_WRITE;
}

void ArchiveBuilder::SetSystemError(int error) {
  lastSystemError_ = error;
  if (options_.system_error != nullptr) *options_.system_error = error;
}

namespace {

void TellSystemError(int error) {
  if (error != 0) Report(ZEFARCHIVER_ERROR_SYSTEM_ERROR_TEXT, std::strerror(error));
}

}  // namespace

void ArchiveBuilder::TellFailure(int status, const char* subject) {
  if (options_.report_messages == 0) return;
  switch (status) {
    case ZEF_ERR_CANNOT_OPEN:
      Report(ZEFARCHIVER_ERROR_OPENING_FILE_FOR_READ, subject);
      TellSystemError(lastSystemError_);
      break;
    case ZEF_ERR_READ:
      Report(ZEFARCHIVER_ERROR_READING_FILE, subject);
      break;
    case ZEF_ERR_WRITE:
      // The archive is what could not be written (a full disk, say), not
      // the source.
      Report(ZEFARCHIVER_ERROR_WRITING_FILE, givenName_);
      TellSystemError(lastSystemError_);
      archiveWriteFailed_ = true;
      archiveWriteError_ = lastSystemError_;
      break;
    case ZEF_ERR_NO_MEMORY:
      Report(ZEFARCHIVER_MEM_ALLOC_ERROR);
      break;
    default:
      break;
  }
}

void ArchiveBuilder::TellOpenFailure(int status, const char* path) const {
  if (options_.report_messages == 0 || status == ZEF_OK) return;
  Report(status == ZEF_ERR_EXISTS ? ZEFARCHIVER_FILE_EXISTS : ZEFARCHIVER_ERROR_OPENING_FILE, path);
}

void ArchiveBuilder::TellClosingFailure(int error) const {
  if (options_.report_messages == 0) return;
  Report(ZEFARCHIVER_ERROR_CLOSING_FILE, givenName_);
  TellSystemError(error);
}

int ArchiveBuilder::WriteToDevice(void* context, const void* data, size_t size) {
  ArchiveBuilder& builder = *static_cast<ArchiveBuilder*>(context);
  const unsigned char* in = static_cast<const unsigned char*>(data);
  while (size > 0) {
    errno = 0;
    const int64_t n = WriteNativeFile(builder.device_, in, size);
    if (n <= 0) {
      builder.deviceError_ = errno != 0 ? errno : EIO;
      return 1;
    }
    in += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

bool ArchiveBuilder::CloseDevice() {
  if (device_ == kNoNativeFile) return true;
  errno = 0;
  const bool closed = CloseNativeFile(device_);
  if (!closed) deviceError_ = errno != 0 ? errno : EIO;
  device_ = kNoNativeFile;
  return closed;
}

int ArchiveBuilder::ForwardWrite(void* context, const void* data, size_t size) {
  ArchiveBuilder& builder = *static_cast<ArchiveBuilder*>(context);
  const int answer = builder.hostWrite_(builder.hostContext_, data, size);
  if (answer != 0) builder.sinkStopped_ = true;
  return answer;
}

int ArchiveBuilder::StartMadeUpEntry(const char* name, uint32_t type, uint32_t defaultPermissions,
                                     const zef_entry_settings& settings, EntryMeta* meta) {
  SetSystemError(0);
  if (incomplete_) return ZEF_ERR_INCOMPLETE;
  const int status = CheckName(name, type == kUnixFolderType, &meta->name);
  if (status != ZEF_OK) return status;
  meta->mode = type;
  ApplySettings(settings, defaultPermissions, meta);
  return ZEF_OK;
}

int ArchiveBuilder::AddBytes(const char* name, const void* data, size_t size,
                             const zef_entry_settings& settings) {
  EntryMeta meta;
  const int status = StartMadeUpEntry(name, kUnixFileType, 0644, settings, &meta);
  return status == ZEF_OK ? AddEntryOfData(meta, data, size) : status;
}

int ArchiveBuilder::AddEntryOfData(EntryMeta& meta, const void* data, size_t size) {
  meta.expectedSize = size;
  uint64_t done = 0;
  int status = BeginEntry(meta);
  if (status == ZEF_OK) status = TakeData(meta, data, size, &done);
  if (status == ZEF_OK) status = EndEntry();
  return status;
}

int ArchiveBuilder::AddFolder(const char* name, const zef_entry_settings& settings) {
  EntryMeta meta;
  int status = StartMadeUpEntry(name, kUnixFolderType, 0755, settings, &meta);
  if (status == ZEF_OK) status = BeginEntry(meta);
  if (status == ZEF_OK) status = EndEntry();
  return status;
}

int ArchiveBuilder::AddLink(const char* name, const char* target,
                            const zef_entry_settings& settings) {
  const std::string data = target;
  EntryMeta meta;
  int status = StartMadeUpEntry(name, kUnixLinkType, 0777, settings, &meta);
  if (status == ZEF_OK && data.empty()) status = ZEF_ERR_ARGUMENT;
  return status == ZEF_OK ? AddEntryOfData(meta, data.data(), data.size()) : status;
}

int ArchiveBuilder::AddFile(const char* sourcePath, const char* name,
                            const zef_entry_settings& settings) {
  SetSystemError(0);
  if (incomplete_) return ZEF_ERR_INCOMPLETE;
  const std::string nativePath = NativePath(sourcePath);
  FileStatus status;
  std::string linkTarget;
  const bool isLink =
      options_.store_links != 0 && ReadSymbolicLink(nativePath.c_str(), linkTarget, status);
  errno = 0;
  if (!isLink && !GetFileStatus(nativePath.c_str(), status))
    return errno == ENOENT || errno == ENOTDIR ? ZEF_ERR_NO_FILE : ZEF_ERR_CANNOT_OPEN;
  if (!isLink && !status.isFolder && !status.isRegular) return ZEF_ERR_SOURCE_KIND;

  EntryMeta meta;
  const bool folder = !isLink && status.isFolder;
  int result = CheckName(name, folder, &meta.name);
  if (result != ZEF_OK) return result;
  meta.mode = isLink ? kUnixLinkType : folder ? kUnixFolderType : kUnixFileType;
  if (status.hasLastWrite) {
    meta.hasTime = true;
    meta.utcTime = status.lastWriteUtcSeconds;
    meta.localFields = status.lastWriteLocalFields;
  }
  uint32_t permissions = status.mode & kPermissionMask;
  // Programs stay runnable where they come from a system without modes.
  if (!isLink && IsExecutableName(sourcePath)) permissions |= kExecuteBits;
  ApplySettings(settings, permissions, &meta);
  meta.dosAttributes = status.dosAttributes;

  if (isLink) return AddEntryOfData(meta, linkTarget.data(), linkTarget.size());
  if (folder) {
    result = BeginEntry(meta);
    if (result == ZEF_OK) result = EndEntry();
    return result;
  }
  meta.expectedSize = status.size;
  return CopyFile(nativePath, status, meta);
}

int ArchiveBuilder::CopyFile(const std::string& nativePath, const FileStatus& status,
                             EntryMeta& meta) {
  errno = 0;
  SourceFile source{OpenNativeFile(nativePath.c_str(), NativeFileAccess::kRead)};
  if (source.file == kNoNativeFile) {
    SetSystemError(errno);
    return ZEF_ERR_CANNOT_OPEN;
  }
  int result = BeginEntry(meta);
  if (result != ZEF_OK) return result;

  // The entry takes at most the size the file had when it was examined, so
  // that a file that keeps growing cannot keep the build going; a byte
  // beyond it, or an end before it, says the file changed. Pieces are read
  // straight into the block while it has room; the last piece read there
  // asks for that one byte more, which saves a small file a second read.
  uint64_t offset = 0;
  uint64_t done = 0;
  bool changed = false;
  for (;;) {
    const uint64_t left = status.size - offset;
    const bool spill = left == 0 || block_->size == block_->limit;
    size_t want = left == 0 ? 1 : static_cast<size_t>(std::min<uint64_t>(left, kPieceSize));
    if (!spill) want = std::min(want, block_->limit - block_->size);
    const bool probe = !spill && want == left && block_->size + want < block_->capacity;
    if (probe) ++want;
    unsigned char* into = spill ? buffer_.get() : block_->input.get() + block_->size;
    errno = 0;
    const int64_t got = ReadNativeFileAt(source.file, into, want, offset);
    if (got < 0) {
      const int readError = errno;
      const int spoiled = SpoilCurrent(meta.name, ZEF_ERR_READ);
      if (spoiled == ZEF_ERR_READ) SetSystemError(readError);
      return spoiled;
    }
    if (got == 0) {
      changed = left != 0;
      break;
    }
    if (left == 0) {
      changed = true;
      break;
    }
    // The byte beyond the size is not the entry's.
    const size_t taken = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(got), left));
    if (spill) {
      result = TakeData(meta, buffer_.get(), taken, &done);
      if (result != ZEF_OK) return result;
    } else {
      block_->size += taken;
      done += taken;
      if (options_.progress != nullptr)
        options_.progress(options_.context, meta.name.c_str(), done);
    }
    offset += taken;
    // A short answer to the probe is the end of the file (or, read again, a
    // file that shrank); all of it is the file grown.
    if (probe && taken == left) {
      changed = static_cast<uint64_t>(got) > left;
      break;
    }
  }
  result = EndEntry();
  if (result != ZEF_OK) return result;
  FileStatus after;
  if (!changed && GetFileStatus(nativePath.c_str(), after))
    changed = after.size != status.size || after.lastWriteUtcSeconds != status.lastWriteUtcSeconds;
  return changed ? ZEF_ERR_SOURCE_CHANGED : ZEF_OK;
}

int ArchiveBuilder::Close() {
  SetSystemError(0);
  if (!zip_.IsOpen()) return ZEF_ERR_INCOMPLETE;
  const int drained = incomplete_ ? ZEF_ERR_INCOMPLETE : Drain(true);
  // Data still being compressed when the last entry was added is written
  // here: a failure in it is told as it would have been by that call.
  if (drained != ZEF_OK && drained != ZEF_ERR_INCOMPLETE) TellFailure(drained, failedName_.c_str());
  if (drained != ZEF_OK) {
    // An archive whose data could not be written cannot be closed either.
    if (archiveWriteFailed_) TellClosingFailure(archiveWriteError_);
    Abort();
    return drained;
  }
  pipeline_.Stop();
  const ZipStatus status = zip_.Close();
  int result = ZEF_OK;
  if (status != ZipStatus::kOk) {
    result = StatusOfWriteFailure();
  } else if (!CloseDevice()) {
    SetSystemError(deviceError_);
    result = ZEF_ERR_WRITE;
  } else if (!workingName_.empty() && !inPlace_) {
    errno = 0;
    if (CommitWorkingFile(workingName_, targetName_)) {
      workingName_.clear();
    } else {
      SetSystemError(errno);
      result = ZEF_ERR_WRITE;
    }
  }
  // The clean-up after a failure must not change the reason handed out.
  const int reason = options_.system_error != nullptr ? *options_.system_error : 0;
  stream_ = nullptr;
  DiscardWorkingFile();
  SetSystemError(result == ZEF_OK ? 0 : reason);
  if (result == ZEF_ERR_WRITE) TellClosingFailure(reason);
  return result;
}

void ArchiveBuilder::Abort() {
  pipeline_.Stop();
  // The working file goes before the archive's buffered bytes are let go;
  // a file rewritten in place is emptied after them, which would land in
  // it otherwise.
  if (rewritten_) zip_.Abandon();
  DiscardWorkingFile();
  zip_.Abandon();
  stream_ = nullptr;
  CloseDevice();
}

void ArchiveBuilder::DiscardWorkingFile() {
  if (workingName_.empty()) return;
  if (!inPlace_ && !RemoveWorkingFile(workingName_)) EmptyWorkingFile(workingName_);
  workingName_.clear();
}

}  // namespace zef
