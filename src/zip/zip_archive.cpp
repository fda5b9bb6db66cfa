#include "zip/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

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

}  // namespace

// One deflate stream serves every entry of the archive, reset between
// entries: setting one up costs some 256 KiB of fresh memory, which for
// many small files took longer than compressing them.
struct ZipArchive::Deflater {
  ~Deflater() { End(); }

  // Ready for a new entry at level: reset when the level is the same,
  // set up anew otherwise. A zlib status.
  int Begin(int wanted) {
    if (ready && level == wanted) return deflateReset(&stream);
    End();
    const int result = deflateInit2(&stream, wanted, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    ready = result == Z_OK;
    level = wanted;
    return result;
  }
  void End() {
    if (ready) deflateEnd(&stream);
    ready = false;
  }

  z_stream stream{};
  bool ready = false;
  int level = 0;
};

struct ZipArchive::EntryState {
  explicit EntryState(z_stream& deflateStream) : stream(deflateStream) {}

  // The archive's deflate stream; for a stored entry only its buffer
  // pointers are used.
  z_stream& stream;
  uint32_t pending = 0;  // bytes of output waiting to be written
  uint32_t localHeaderPos = 0;
  LocalHeader local;
  CentralRecord central;
  // The central record's bytes, the name already behind the fixed part.
  std::unique_ptr<unsigned char[]> centralBytes;
  uint32_t centralBytesSize = 0;
  uint32_t method = 0;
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
  e.stream.next_out = output_.get();
  e.stream.avail_out = kOutputBufferSize;
  return status;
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
  const uint32_t flags = FlagsForLevel(level);

  if (!deflater_) deflater_.reset(new (std::nothrow) Deflater);
  if (!deflater_) return ZIPSTATUS_INTERNAL_ERROR;
  if (!output_) output_.reset(new (std::nothrow) unsigned char[kOutputBufferSize]);
  if (!output_) return ZIPSTATUS_INTERNAL_ERROR;
  std::unique_ptr<EntryState> e(new (std::nothrow) EntryState(deflater_->stream));
  if (!e) return ZIPSTATUS_INTERNAL_ERROR;
  e->method = static_cast<uint32_t>(method);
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
    // Raw deflate data: no zlib header or trailer, 32 KiB window.
    const int result = deflater_->Begin(level);
    if (result != Z_OK) return result;
  }
  e->stream.next_in = nullptr;
  e->stream.avail_in = 0;
  e->stream.next_out = output_.get();
  e->stream.avail_out = kOutputBufferSize;
  entry_ = std::move(e);
  return ZIPSTATUS_OK;
}

int32_t ZipArchive::WriteFileInZip(const void* buffer, uint32_t length) {
  if (!open_ || !entry_) return ZIPSTATUS_PARAM_ERROR;
  if (length == 0) return ZIPSTATUS_OK;
  EntryState& e = *entry_;
  // The uncompressed size must fit its field; refuse before taking any of it.
  if (e.totalIn + length > kMaxArchiveSize) return ZIPSTATUS_PARAM_ERROR;
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  e.crc = static_cast<uint32_t>(crc32(e.crc, in, length));

  int32_t status = ZIPSTATUS_OK;
  e.stream.next_in = const_cast<unsigned char*>(in);
  e.stream.avail_in = length;
  while (e.stream.avail_in > 0 && status == ZIPSTATUS_OK) {
    if (e.stream.avail_out == 0) {
      status = FlushPending();
      if (status != ZIPSTATUS_OK) break;
    }
    if (e.method == kMethodDeflated) {
      const uint32_t roomBefore = e.stream.avail_out;
      const uint32_t inBefore = e.stream.avail_in;
      const int result = deflate(&e.stream, Z_NO_FLUSH);
      e.pending += roomBefore - e.stream.avail_out;
      e.totalOut += roomBefore - e.stream.avail_out;
      e.totalIn += inBefore - e.stream.avail_in;
      if (result != Z_OK) status = result;
    } else {
      const uint32_t copy = std::min(e.stream.avail_in, e.stream.avail_out);
      std::memcpy(e.stream.next_out, e.stream.next_in, copy);
      e.stream.next_in += copy;
      e.stream.avail_in -= copy;
      e.stream.next_out += copy;
      e.stream.avail_out -= copy;
      e.pending += copy;
      e.totalIn += copy;
      e.totalOut += copy;
    }
  }
  // The caller's buffer is not kept past this call.
  e.stream.next_in = nullptr;
  e.stream.avail_in = 0;
  return status;
}

int32_t ZipArchive::PatchLocalHeader() {
  const EntryState& e = *entry_;
  const uint32_t resume = io_->Tell();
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
  e.stream.next_in = nullptr;
  e.stream.avail_in = 0;
  int32_t status = ZIPSTATUS_OK;

  if (e.method == kMethodDeflated) {
    for (;;) {
      if (e.stream.avail_out == 0) {
        status = FlushPending();
        if (status != ZIPSTATUS_OK) break;
      }
      const uint32_t roomBefore = e.stream.avail_out;
      const int result = deflate(&e.stream, Z_FINISH);
      e.pending += roomBefore - e.stream.avail_out;
      e.totalOut += roomBefore - e.stream.avail_out;
      if (result == Z_STREAM_END) break;
      if (result != Z_OK) {
        status = result;
        break;
      }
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
  if (e.method == kMethodDeflated && e.stream.data_type == Z_TEXT) central.internalAttributes = 1;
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

  const uint32_t centralDirOffset = io_->Tell();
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
    end.centralDirOffset = centralDirOffset;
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
  output_.reset();
  open_ = false;
  return status;
}

}  // namespace zef
