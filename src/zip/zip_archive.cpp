#include "zip/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "zip/codec.h"
#include "zip/entry_names.h"
#include "zip/text_flag.h"
#include "zip/zip_headers.h"

namespace zef {
namespace {

constexpr uint32_t kOutputBufferSize = 16384;
constexpr uint32_t kOpenModeCreate =
    ZipFileIO::ModeRead | ZipFileIO::ModeWrite | ZipFileIO::ModeCreate;
// Every size and offset field is 32 bits wide, and the reader takes no file
// of 4 GiB or more.
constexpr uint64_t kMaxArchiveSize = 0xFFFFFFFFu;
// The entry counts of the end record are 16 bits wide.
constexpr uint32_t kMaxEntries = 0xFFFF;
constexpr uint32_t kMaxNameSize = 0xFFFF;

uint32_t FlagsForLevel(int level) {
  uint32_t flags = 0;
  if (level == 8 || level == 9) flags = 2;
  if (level == 2) {
    flags |= 4;
  } else if (level == 1) {
    flags |= 6;
  }
  return flags;
}

// zlib's own check of a level (-1 is its default, 6).
bool IsZlibLevel(int level) { return level >= Z_DEFAULT_COMPRESSION && level <= 9; }

int EffectiveLevel(int level) { return level == Z_DEFAULT_COMPRESSION ? 6 : level; }

}  // namespace

struct ZipArchive::EntryState {
  uint8_t* nextOut = nullptr;  // into the output buffer
  uint32_t availOut = 0;
  uint32_t pending = 0;  // bytes of output waiting to be written
  uint64_t localHeaderPos = 0;
  LocalHeader local;
  CentralRecord central;
  // The central record's bytes, the name already behind the fixed part.
  std::unique_ptr<unsigned char[]> centralBytes;
  uint32_t centralBytesSize = 0;
  uint32_t method = 0;
  int level = 0;
  // A deflated entry is held until it is known to fit the whole-buffer
  // codec; past that, or without one, it goes through zlib's stream.
  bool holding = false;
  uint32_t held = 0;
  uint32_t crc = 0;
  uint64_t totalIn = 0;  // kept wide so the 4 GiB check cannot wrap
  uint64_t totalOut = 0;
};

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

bool ZipArchive::Open(const char* path, ZipFileIO* io) {
  if (open_) Close();
  io_.reset(io != nullptr ? io : new ZipFileIO);
  if (!io_->Open(path, kOpenModeCreate)) return false;
  centralDirectory_.Clear();
  entry_.reset();
  entryCount_ = 0;
  open_ = true;
  return true;
}

bool ZipArchive::Fits(uint64_t size) { return uint64_t{io_->Tell()} + size <= kMaxArchiveSize; }

int32_t ZipArchive::Append(const void* data, uint32_t size) {
  if (!Fits(size)) return ZIPSTATUS_PARAM_ERROR;
  if (size == 0) return ZIPSTATUS_OK;
  return io_->Write(data, size) == size ? ZIPSTATUS_OK : ZIPSTATUS_IO_ERROR;
}

int32_t ZipArchive::FlushPending() {
  EntryState& e = *entry_;
  const int32_t status = Append(output_.get(), e.pending);
  e.pending = 0;
  e.nextOut = output_.get();
  e.availOut = kOutputBufferSize;
  return status;
}

int32_t ZipArchive::StartStreaming() {
  EntryState& e = *entry_;
  const int result = deflater_->Begin(e.level);
  if (result != Z_OK) return result;
  e.holding = false;
  // What was held so far goes in first.
  return Compress(held_.get(), e.held, false);
}

int32_t ZipArchive::Compress(const uint8_t* in, uint32_t length, bool finish) {
  EntryState& e = *entry_;
  int32_t status = ZIPSTATUS_OK;
  while ((length > 0 || finish) && status == ZIPSTATUS_OK) {
    if (e.availOut == 0) {
      status = FlushPending();
      if (status != ZIPSTATUS_OK) break;
    }
    const uint32_t roomBefore = e.availOut;
    const int result = deflater_->Deflate(in, length, e.nextOut, e.availOut, finish);
    e.pending += roomBefore - e.availOut;
    e.totalOut += roomBefore - e.availOut;
    if (result == Z_STREAM_END) break;
    if (result != Z_OK) status = result;
  }
  return status;
}

bool ZipArchive::Hold(const uint8_t* in, uint32_t length) {
  EntryState& e = *entry_;
  const size_t needed = size_t{e.held} + length;
  if (needed > codec::WholeDeflateLimit()) return false;
  if (needed > heldCapacity_) {
    // Grown by doubling, so that many small entries keep a small buffer.
    size_t capacity = std::max<size_t>(heldCapacity_ * 2, 65536);
    capacity = std::min(std::max(capacity, needed), codec::WholeDeflateLimit());
    std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[capacity]);
    if (!bigger) return false;
    if (e.held > 0) std::memcpy(bigger.get(), held_.get(), e.held);
    held_ = std::move(bigger);
    heldCapacity_ = capacity;
  }
  std::memcpy(held_.get() + e.held, in, length);
  e.held += length;
  return true;
}

// The held entry in one call of the whole-buffer codec. ZIPSTATUS_OK with
// *done false when its memory was not available: the entry is then
// streamed instead.
int32_t ZipArchive::CompressHeld(bool* done) {
  EntryState& e = *entry_;
  *done = true;
  if (e.held == 0) {
    // zlib's empty stream, two bytes; the codec's would be a stored block.
    static const uint8_t kEmptyDeflate[2] = {0x03, 0x00};
    e.totalOut = sizeof kEmptyDeflate;
    return Append(kEmptyDeflate, sizeof kEmptyDeflate);
  }
  *done = false;
  const size_t bound = whole_->Bound(e.held);
  if (bound > wholeOutCapacity_) {
    wholeOut_.reset(new (std::nothrow) uint8_t[bound]);
    wholeOutCapacity_ = wholeOut_ ? bound : 0;
    if (!wholeOut_) return ZIPSTATUS_OK;
  }
  const size_t size = whole_->Compress(e.level, held_.get(), e.held, wholeOut_.get(), bound);
  if (size == 0) return ZIPSTATUS_OK;
  *done = true;
  e.totalOut = size;
  if (ZlibWouldFlagText(held_.get(), e.held, e.level, *deflater_, output_.get(), kOutputBufferSize))
    e.central.internalAttributes = 1;
  return Append(wholeOut_.get(), static_cast<uint32_t>(size));
}

int32_t ZipArchive::OpenFileInZip(const char* name, const ZipNewEntryInfo* info, int method,
                                  int level) {
  if (!open_) return ZIPSTATUS_PARAM_ERROR;
  if (method != 0 && method != kMethodDeflated) return ZIPSTATUS_PARAM_ERROR;
  if (entry_) {
    const int32_t closed = CloseFileInZip();
    if (closed != ZIPSTATUS_OK) return closed;
  }
  if (name == nullptr) name = "-";
  const size_t nameLength = std::strlen(name);
  // Counts and lengths that would not fit their 16-bit fields.
  if (entryCount_ >= kMaxEntries || nameLength > kMaxNameSize) return ZIPSTATUS_PARAM_ERROR;
  const uint32_t nameSize = static_cast<uint32_t>(nameLength);

  uint32_t dosDateTime = 0;
  if (info != nullptr) {
    dosDateTime =
        info->dosDateTime != 0 ? info->dosDateTime : DosDateTimeFromZipDateTime(info->dateTime);
  }
  const uint32_t flags = FlagsForLevel(level) | NameFlagsForWriting(name, nameLength);

  if (!deflater_) deflater_.reset(new (std::nothrow) codec::DeflateStream);
  if (!deflater_) return ZIPSTATUS_INTERNAL_ERROR;
  if (!whole_) whole_.reset(new (std::nothrow) codec::WholeDeflater);
  if (!whole_) return ZIPSTATUS_INTERNAL_ERROR;
  if (!output_) output_.reset(new (std::nothrow) unsigned char[kOutputBufferSize]);
  if (!output_) return ZIPSTATUS_INTERNAL_ERROR;
  std::unique_ptr<EntryState> e(new (std::nothrow) EntryState);
  if (!e) return ZIPSTATUS_INTERNAL_ERROR;
  e->method = static_cast<uint32_t>(method);
  e->level = EffectiveLevel(level);
  e->localHeaderPos = io_->Tell();

  // CRC and sizes are filled in at close.
  LocalHeader& local = e->local;
  local.versionNeeded = kVersionDeflate;
  local.flags = flags;
  local.method = e->method;
  local.dosDateTime = dosDateTime;
  local.nameSize = nameSize;

  CentralRecord& central = e->central;
  central.versionMadeBy = kVersionMadeByUnix;
  central.versionNeeded = kVersionDeflate;
  central.flags = flags;
  central.method = e->method;
  central.dosDateTime = dosDateTime;
  central.nameSize = nameSize;
  central.internalAttributes = info != nullptr ? info->internalAttributes : 0;
  central.externalAttributes = info != nullptr ? info->externalAttributes : 0;
  central.localHeaderOffset = e->localHeaderPos;
  e->centralBytesSize = CentralRecord::kSize + nameSize;
  e->centralBytes.reset(new (std::nothrow) unsigned char[e->centralBytesSize]());
  if (!e->centralBytes) return ZIPSTATUS_INTERNAL_ERROR;
  std::memcpy(e->centralBytes.get() + CentralRecord::kSize, name, nameSize);

  unsigned char header[LocalHeader::kSize];
  RecordWriter out(header, sizeof header);
  BuildLocalHeader(out, local);
  // The whole header must fit, or none of it is written.
  if (!Fits(LocalHeader::kSize + nameSize)) return ZIPSTATUS_PARAM_ERROR;
  int32_t status = Append(header, LocalHeader::kSize);
  if (status == ZIPSTATUS_OK) status = Append(name, nameSize);
  if (status != ZIPSTATUS_OK) return status;

  if (method == kMethodDeflated) {
    if (!IsZlibLevel(level)) return Z_STREAM_ERROR;
    // Levels 1 to 9 may go to the whole-buffer codec; zlib's level 0
    // (stored deflate blocks) has no counterpart there.
    e->holding = codec::WholeDeflateLimit() > 0 && e->level >= 1;
    if (!e->holding) {
      const int result = deflater_->Begin(e->level);
      if (result != Z_OK) return result;
    }
  }
  e->nextOut = output_.get();
  e->availOut = kOutputBufferSize;
  entry_ = std::move(e);
  return ZIPSTATUS_OK;
}

int32_t ZipArchive::WriteFileInZip(const void* buffer, uint32_t length) {
  if (!open_ || !entry_) return ZIPSTATUS_PARAM_ERROR;
  if (length == 0) return ZIPSTATUS_OK;
  EntryState& e = *entry_;
  // The uncompressed size must fit its field; refuse before taking any of it.
  if (e.totalIn + length > kMaxArchiveSize) return ZIPSTATUS_PARAM_ERROR;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  e.crc = codec::Crc32(e.crc, in, length);
  e.totalIn += length;

  if (e.method == kMethodDeflated) {
    if (e.holding && Hold(in, length)) return ZIPSTATUS_OK;
    if (e.holding) {
      const int32_t started = StartStreaming();
      if (started != ZIPSTATUS_OK) return started;
    }
    return Compress(in, length, false);
  }

  int32_t status = ZIPSTATUS_OK;
  while (length > 0 && status == ZIPSTATUS_OK) {
    if (e.availOut == 0) {
      status = FlushPending();
      if (status != ZIPSTATUS_OK) break;
    }
    const uint32_t copy = std::min(length, e.availOut);
    std::memcpy(e.nextOut, in, copy);
    in += copy;
    length -= copy;
    e.nextOut += copy;
    e.availOut -= copy;
    e.pending += copy;
    e.totalOut += copy;
  }
  return status;
}

int32_t ZipArchive::PatchLocalHeader() {
  const EntryState& e = *entry_;
  const uint64_t resume = io_->Tell();
  unsigned char fields[LocalHeader::kCrcAndSizesSize];
  RecordWriter out(fields, sizeof fields);
  BuildLocalCrcAndSizes(out, e.local);
  int32_t status = ZIPSTATUS_OK;
  if (io_->Seek(e.localHeaderPos + LocalHeader::kCrcOffset, ZipFileIO::SeekSet) != 0 ||
      io_->Write(fields, sizeof fields) != sizeof fields)
    status = ZIPSTATUS_IO_ERROR;
  if (io_->Seek(resume, ZipFileIO::SeekSet) != 0) status = ZIPSTATUS_IO_ERROR;
  return status;
}

int32_t ZipArchive::CloseFileInZip() {
  if (!open_ || !entry_) return ZIPSTATUS_PARAM_ERROR;
  EntryState& e = *entry_;
  int32_t status = ZIPSTATUS_OK;

  if (e.method == kMethodDeflated) {
    bool done = false;
    if (e.holding) status = CompressHeld(&done);
    if (status == ZIPSTATUS_OK && !done) {
      if (e.holding) status = StartStreaming();
      if (status == ZIPSTATUS_OK) status = Compress(nullptr, 0, true);
      if (deflater_->DataType() == Z_TEXT) e.central.internalAttributes = 1;
    }
  }
  if (e.pending > 0 && status == ZIPSTATUS_OK) status = FlushPending();

  e.local.crc32 = e.crc;
  e.local.compressedSize = static_cast<uint32_t>(e.totalOut);
  e.local.uncompressedSize = static_cast<uint32_t>(e.totalIn);
  CentralRecord& central = e.central;
  central.crc32 = e.local.crc32;
  central.compressedSize = e.local.compressedSize;
  central.uncompressedSize = e.local.uncompressedSize;
  RecordWriter out(e.centralBytes.get(), CentralRecord::kSize);
  BuildCentralRecord(out, central);

  if (status == ZIPSTATUS_OK && !centralDirectory_.Append(e.centralBytes.get(), e.centralBytesSize))
    status = ZIPSTATUS_INTERNAL_ERROR;
  if (status == ZIPSTATUS_OK) status = PatchLocalHeader();

  ++entryCount_;
  entry_.reset();
  return status;
}

int32_t ZipArchive::Close() {
  if (!open_) return ZIPSTATUS_PARAM_ERROR;
  int32_t status = ZIPSTATUS_OK;
  if (entry_) status = CloseFileInZip();

  const uint64_t centralDirOffset = io_->Tell();
  const uint64_t centralDirSize = centralDirectory_.TotalSize();
  if (status == ZIPSTATUS_OK && !Fits(centralDirSize + EndRecord::kSize))
    status = ZIPSTATUS_PARAM_ERROR;
  if (status == ZIPSTATUS_OK && !centralDirectory_.WriteTo(*io_)) status = ZIPSTATUS_IO_ERROR;
  centralDirectory_.Clear();

  if (status == ZIPSTATUS_OK) {
    EndRecord end;
    end.entriesHere = entryCount_;
    end.entriesTotal = entryCount_;
    end.centralDirSize = static_cast<uint32_t>(centralDirSize);
    end.centralDirOffset = static_cast<uint32_t>(centralDirOffset);
    unsigned char record[EndRecord::kSize];
    RecordWriter out(record, sizeof record);
    BuildEndRecord(out, end);
    status = Append(record, EndRecord::kSize);
  }

  // Buffered bytes reach the file only here; a failure to write them must
  // not pass for a finished archive.
  if (io_->Close() != 0 && status == ZIPSTATUS_OK) status = ZIPSTATUS_IO_ERROR;
  io_.reset();
  deflater_.reset();
  whole_.reset();
  output_.reset();
  held_.reset();
  heldCapacity_ = 0;
  wholeOut_.reset();
  wholeOutCapacity_ = 0;
  open_ = false;
  return status;
}

}  // namespace zef
