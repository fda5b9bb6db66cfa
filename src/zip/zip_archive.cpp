#include "zip/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "zip/codec.h"
#include "zip/entry_names.h"
#include "zip/extra_fields.h"
#include "zip/text_flag.h"
#include "zip/zip_headers.h"

namespace zef {
namespace {

constexpr uint32_t kOutputBufferSize = 16384;
constexpr uint32_t kOpenModeCreate =
    ZipFileIO::ModeRead | ZipFileIO::ModeWrite | ZipFileIO::ModeCreate;
constexpr uint32_t kMaxNameSize = 0xFFFF;
// Made by 4.5 (ZIP64) on a UNIX host, for records with ZIP64 values.
constexpr uint32_t kVersionMadeByUnixZip64 = 0x0300 | kVersionZip64;
// A local header's ZIP64 block: both sizes.
constexpr uint32_t kLocalZip64BlockSize = 20;
constexpr uint32_t kLargestZip64BlockSize = 28;

bool Fits32(uint64_t value) { return value < kSaturated32; }

// The most bytes zlib's deflate makes of size bytes with this writer's
// settings (deflateBound for a 32 KiB window and memory level 8, raw).
uint64_t DeflateBound(uint64_t size) {
  return size + (size >> 12) + (size >> 14) + (size >> 25) + 7;
}

// Whether an entry of at most expectedSize bytes keeps both sizes below
// the ZIP64 marker.
bool SizesFit(uint64_t expectedSize, uint32_t method) {
  if (expectedSize == kUnknownEntrySize || !Fits32(expectedSize)) return false;
  return method == kMethodStored || Fits32(DeflateBound(expectedSize));
}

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
  uint64_t totalIn = 0;
  uint64_t totalOut = 0;
  // The local header has a ZIP64 block for both sizes; without one, data
  // that takes a size to 4 GiB is refused.
  bool zip64Local = false;
  // The data comes compressed (WriteCompressedInZip).
  bool precompressed = false;
  // Both records carry an extended timestamp block with this time.
  bool timestamp = false;
  int64_t utcModificationTime = 0;
};

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

bool ZipArchive::Open(const char* path, ZipFileIO* io, Output output) {
  if (open_) Close();
  output_kind_ = output;
  io_.reset(io != nullptr ? io : new ZipFileIO);
  if (!io_->Open(path, kOpenModeCreate)) return false;
  centralDirectory_.Clear();
  entry_.reset();
  entryCount_ = 0;
  open_ = true;
  return true;
}

ZipStatus ZipArchive::Append(const void* data, uint32_t size) {
  if (size == 0) return ZipStatus::kOk;
  return io_->Write(data, size) == size ? ZipStatus::kOk : ZipStatus::kIoError;
}

ZipStatus ZipArchive::FlushPending() {
  EntryState& e = *entry_;
  // Output past what a 32-bit compressed size holds cannot be recorded.
  const ZipStatus status = !e.zip64Local && !Fits32(e.totalOut) ? ZipStatus::kParamError
                                                                : Append(output_.get(), e.pending);
  e.pending = 0;
  e.nextOut = output_.get();
  e.availOut = kOutputBufferSize;
  return status;
}

ZipStatus ZipArchive::StartStreaming() {
  EntryState& e = *entry_;
  const int result = deflater_->Begin(e.level);
  if (result != Z_OK) return ZipStatusOfZlib(result);
  e.holding = false;
  // What was held so far goes in first.
  return Compress(held_.get(), e.held, false);
}

ZipStatus ZipArchive::Compress(const uint8_t* in, uint32_t length, bool finish) {
  EntryState& e = *entry_;
  ZipStatus status = ZipStatus::kOk;
  while ((length > 0 || finish) && status == ZipStatus::kOk) {
    if (e.availOut == 0) {
      status = FlushPending();
      if (status != ZipStatus::kOk) break;
    }
    const uint32_t roomBefore = e.availOut;
    const int result = deflater_->Deflate(in, length, e.nextOut, e.availOut, finish);
    e.pending += roomBefore - e.availOut;
    e.totalOut += roomBefore - e.availOut;
    if (result == Z_STREAM_END) break;
    if (result != Z_OK) status = ZipStatusOfZlib(result);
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
    std::unique_ptr<uint8_t[]> bigger;
    try {
      bigger.reset(new uint8_t[capacity]);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (e.held > 0) std::memcpy(bigger.get(), held_.get(), e.held);
    held_ = std::move(bigger);
    heldCapacity_ = capacity;
  }
  std::memcpy(held_.get() + e.held, in, length);
  e.held += length;
  return true;
}

// The held entry in one call of the whole-buffer codec. ZipStatus::kOk with
// *done false when its memory was not available: the entry is then
// streamed instead.
ZipStatus ZipArchive::CompressHeld(bool* done) {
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
    try {
      wholeOut_.reset(new uint8_t[bound]);
      wholeOutCapacity_ = bound;
    } catch (const std::bad_alloc&) {
      wholeOut_.reset();
      wholeOutCapacity_ = 0;
      return ZipStatus::kOk;
    }
  }
  const size_t size = whole_->Compress(e.level, held_.get(), e.held, wholeOut_.get(), bound);
  if (size == 0) return ZipStatus::kOk;
  *done = true;
  e.totalOut = size;
  if (ZlibWouldFlagText(held_.get(), e.held, e.level, *deflater_, output_.get(), kOutputBufferSize))
    e.central.internalAttributes = 1;
  return Append(wholeOut_.get(), static_cast<uint32_t>(size));
}

ZipStatus ZipArchive::OpenFileInZip(const char* name, const ZipNewEntryInfo* info, int method,
                                    int level, bool precompressed) {
  if (!open_) return ZipStatus::kParamError;
  if (method != 0 && method != kMethodDeflated) return ZipStatus::kParamError;
  if (entry_) {
    const ZipStatus closed = CloseFileInZip();
    if (closed != ZipStatus::kOk) return closed;
  }
  if (name == nullptr) name = "-";
  std::string storedName;
  uint32_t nameFlags = 0;
  try {
    nameFlags = NameForWriting(name, std::strlen(name), &storedName);
  } catch (const std::bad_alloc&) {
    return ZipStatus::kInternalError;
  }
  // A name that would not fit its 16-bit field.
  if (storedName.size() > kMaxNameSize) return ZipStatus::kParamError;
  const uint32_t nameSize = static_cast<uint32_t>(storedName.size());

  uint32_t dosDateTime = 0;
  if (info != nullptr) {
    dosDateTime =
        info->dosDateTime != 0 ? info->dosDateTime : DosDateTimeFromZipDateTime(info->dateTime);
  }
  uint32_t flags = FlagsForLevel(level) | nameFlags;
  if (output_kind_ == Output::kStreaming) flags |= kFlagDataDescriptor;

  std::unique_ptr<EntryState> e;
  try {
    if (!deflater_) deflater_.reset(new codec::DeflateStream);
    if (!whole_) whole_.reset(new codec::WholeDeflater);
    if (!output_) output_.reset(new unsigned char[kOutputBufferSize]);
    e.reset(new EntryState);
  } catch (const std::bad_alloc&) {
    return ZipStatus::kInternalError;
  }
  e->method = static_cast<uint32_t>(method);
  e->level = EffectiveLevel(level);
  e->precompressed = precompressed;
  e->localHeaderPos = io_->Tell();
  e->zip64Local = !SizesFit(info != nullptr ? info->expectedSize : 0, e->method);
  e->timestamp = info != nullptr && info->hasUtcModificationTime &&
                 FitsExtendedTimestamp(info->utcModificationTime);
  e->utcModificationTime = e->timestamp ? info->utcModificationTime : 0;
  const uint32_t timestampSize = e->timestamp ? kExtendedTimestampBlockSize : 0;

  // CRC and sizes are filled in at close; with a ZIP64 block the header
  // keeps its length, the sizes going into the block.
  LocalHeader& local = e->local;
  local.versionNeeded = e->zip64Local ? kVersionZip64 : kVersionDeflate;
  local.flags = flags;
  local.method = e->method;
  local.dosDateTime = dosDateTime;
  local.nameSize = nameSize;
  local.extraSize = (e->zip64Local ? kLocalZip64BlockSize : 0) + timestampSize;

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
  central.extraSize = timestampSize;
  // The name, the timestamp block, and room for the largest ZIP64 block.
  e->centralBytesSize = CentralRecord::kSize + nameSize + timestampSize;
  try {
    e->centralBytes.reset(new unsigned char[e->centralBytesSize + kLargestZip64BlockSize]());
  } catch (const std::bad_alloc&) {
    return ZipStatus::kInternalError;
  }
  std::memcpy(e->centralBytes.get() + CentralRecord::kSize, storedName.data(), nameSize);
  if (e->timestamp) {
    RecordWriter block(e->centralBytes.get() + CentralRecord::kSize + nameSize, timestampSize);
    BuildExtendedTimestamp(block, e->utcModificationTime);
  }

  const ZipStatus status = WriteLocalHeader(*e);
  if (status != ZipStatus::kOk) return status;

  if (method == kMethodDeflated && !precompressed) {
    if (!IsZlibLevel(level)) return ZipStatus::kStreamError;
    // Levels 1 to 9 may go to the whole-buffer codec; zlib's level 0
    // (stored deflate blocks) has no counterpart there.
    e->holding = codec::WholeDeflateLimit() > 0 && e->level >= 1;
    if (!e->holding) {
      const int result = deflater_->Begin(e->level);
      if (result != Z_OK) return ZipStatusOfZlib(result);
    }
  }
  e->nextOut = output_.get();
  e->availOut = kOutputBufferSize;
  entry_ = std::move(e);
  return ZipStatus::kOk;
}

ZipStatus ZipArchive::WriteFileInZip(const void* buffer, uint32_t length) {
  if (!open_ || !entry_ || entry_->precompressed) return ZipStatus::kParamError;
  if (length == 0) return ZipStatus::kOk;
  EntryState& e = *entry_;
  // Without a ZIP64 block the uncompressed size must stay below the ZIP64
  // marker; refuse before taking any of the data.
  if (!e.zip64Local && !Fits32(e.totalIn + length)) return ZipStatus::kParamError;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  e.crc = codec::Crc32(e.crc, in, length);
  e.totalIn += length;

  if (e.method == kMethodDeflated) {
    if (e.holding && Hold(in, length)) return ZipStatus::kOk;
    if (e.holding) {
      const ZipStatus started = StartStreaming();
      if (started != ZipStatus::kOk) return started;
    }
    return Compress(in, length, false);
  }

  ZipStatus status = ZipStatus::kOk;
  while (length > 0 && status == ZipStatus::kOk) {
    if (e.availOut == 0) {
      status = FlushPending();
      if (status != ZipStatus::kOk) break;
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

ZipStatus ZipArchive::WriteLocalHeader(const EntryState& e) {
  const LocalHeader& local = e.local;  // CRC and sizes are 0 until the entry is closed
  unsigned char header[LocalHeader::kSize + kLocalZip64BlockSize + kExtendedTimestampBlockSize];
  RecordWriter fixed(header, LocalHeader::kSize);
  if (e.zip64Local) {
    LocalHeader saturated = local;
    saturated.compressedSize = kSaturated32;
    saturated.uncompressedSize = kSaturated32;
    BuildLocalHeader(fixed, saturated);
  } else {
    BuildLocalHeader(fixed, local);
  }
  ZipStatus status = Append(header, LocalHeader::kSize);
  if (status == ZipStatus::kOk)
    status = Append(e.centralBytes.get() + CentralRecord::kSize, local.nameSize);
  RecordWriter extra(header + LocalHeader::kSize, sizeof header - LocalHeader::kSize);
  if (e.zip64Local) {
    Zip64Fields both;
    both.uncompressedSize = true;
    both.compressedSize = true;
    BuildZip64Extra(extra, both, local.uncompressedSize, local.compressedSize, 0);
  }
  if (e.timestamp) BuildExtendedTimestamp(extra, e.utcModificationTime);
  if (status == ZipStatus::kOk)
    status = Append(header + LocalHeader::kSize, static_cast<uint32_t>(extra.Written()));
  return status;
}

ZipStatus ZipArchive::PatchLocalHeader() {
  const EntryState& e = *entry_;
  const uint64_t resume = io_->Tell();
  // The whole header again, now with CRC and sizes: its length is the
  // same as when the entry was opened.
  ZipStatus status =
      io_->Seek(e.localHeaderPos, ZipFileIO::SeekSet) ? WriteLocalHeader(e) : ZipStatus::kIoError;
  if (!io_->Seek(resume, ZipFileIO::SeekSet)) status = ZipStatus::kIoError;
  return status;
}

// Data descriptor (after the data of an entry whose flag bit 3 is set):
//   0  4  signature 0x08074B50
//   4  4  CRC-32
//   8  4  compressed size      (8 bytes when the local header has a ZIP64 block)
//  12  4  uncompressed size    (8 bytes when the local header has a ZIP64 block)
ZipStatus ZipArchive::WriteDataDescriptor() {
  const EntryState& e = *entry_;
  unsigned char bytes[24];
  RecordWriter out(bytes, sizeof bytes);
  out.U32(kDataDescriptorSignature);
  out.U32(e.local.crc32);
  if (e.zip64Local) {
    out.U64(e.local.compressedSize);
    out.U64(e.local.uncompressedSize);
  } else {
    out.U32(static_cast<uint32_t>(e.local.compressedSize));
    out.U32(static_cast<uint32_t>(e.local.uncompressedSize));
  }
  return Append(bytes, static_cast<uint32_t>(out.Written()));
}

ZipStatus ZipArchive::WriteCompressedInZip(const void* data, uint32_t size, uint32_t crc,
                                           uint64_t rawSize) {
  if (!open_ || !entry_ || !entry_->precompressed || rawSize > 0x7FFFFFFFu)
    return ZipStatus::kParamError;
  EntryState& e = *entry_;
  // As for data compressed here: sizes that need a ZIP64 block the local
  // header lacks are refused before anything is written.
  if (!e.zip64Local && (!Fits32(e.totalIn + rawSize) || !Fits32(e.totalOut + size)))
    return ZipStatus::kParamError;
  // Combining costs a few hundred multiplications: the first piece's CRC is
  // the entry's so far as it is.
  e.crc = e.totalIn == 0 ? crc : codec::Crc32Combine(e.crc, crc, static_cast<uint32_t>(rawSize));
  e.totalIn += rawSize;
  e.totalOut += size;
  return Append(data, size);
}

void ZipArchive::MarkTextInZip() {
  if (entry_) entry_->central.internalAttributes = 1;
}

ZipStatus ZipArchive::CloseFileInZip() {
  if (!open_ || !entry_) return ZipStatus::kParamError;
  EntryState& e = *entry_;
  ZipStatus status = ZipStatus::kOk;

  if (e.method == kMethodDeflated && !e.precompressed) {
    bool done = false;
    if (e.holding) status = CompressHeld(&done);
    if (status == ZipStatus::kOk && !done) {
      if (e.holding) status = StartStreaming();
      if (status == ZipStatus::kOk) status = Compress(nullptr, 0, true);
      if (deflater_->DataType() == Z_TEXT) e.central.internalAttributes = 1;
    }
  }
  if (e.pending > 0 && status == ZipStatus::kOk) status = FlushPending();

  if (status == ZipStatus::kOk && !e.zip64Local && (!Fits32(e.totalIn) || !Fits32(e.totalOut)))
    status = ZipStatus::kParamError;

  e.local.crc32 = e.crc;
  e.local.compressedSize = e.totalOut;
  e.local.uncompressedSize = e.totalIn;
  CentralRecord& central = e.central;
  central.crc32 = e.local.crc32;
  central.compressedSize = e.local.compressedSize;
  central.uncompressedSize = e.local.uncompressedSize;
  // Values that do not fit go into a ZIP64 block behind the name.
  Zip64Fields wide;
  wide.uncompressedSize = !Fits32(central.uncompressedSize);
  wide.compressedSize = !Fits32(central.compressedSize);
  wide.localHeaderOffset = !Fits32(central.localHeaderOffset);
  uint32_t recordSize = e.centralBytesSize;
  if (wide.Any()) {
    central.versionMadeBy = kVersionMadeByUnixZip64;
    central.versionNeeded = kVersionZip64;
    central.extraSize += wide.BlockSize();
    RecordWriter block(e.centralBytes.get() + recordSize, wide.BlockSize());
    BuildZip64Extra(block, wide, central.uncompressedSize, central.compressedSize,
                    central.localHeaderOffset);
    recordSize += wide.BlockSize();
  }
  RecordWriter out(e.centralBytes.get(), CentralRecord::kSize);
  BuildCentralRecord(out, central);

  if (status == ZipStatus::kOk && !centralDirectory_.Append(e.centralBytes.get(), recordSize))
    status = ZipStatus::kInternalError;
  if (status == ZipStatus::kOk)
    status = output_kind_ == Output::kStreaming ? WriteDataDescriptor() : PatchLocalHeader();

  ++entryCount_;
  entry_.reset();
  return status;
}

ZipStatus ZipArchive::WriteEndRecords(uint64_t centralDirOffset, uint64_t centralDirSize) {
  // The end record's fields that cannot hold their value say so, and a
  // ZIP64 end record with its locator, just before, holds them all.
  // 65,535 entries still go into the counts, as zip and Python's zipfile
  // write them.
  const bool countFits = entryCount_ <= kSaturated16;
  const bool sizeFits = Fits32(centralDirSize);
  const bool offsetFits = Fits32(centralDirOffset);
  if (!countFits || !sizeFits || !offsetFits) {
    Zip64EndRecord end64;
    end64.versionMadeBy = kVersionMadeByUnixZip64;
    end64.versionNeeded = kVersionZip64;
    end64.entriesHere = entryCount_;
    end64.entriesTotal = entryCount_;
    end64.centralDirSize = centralDirSize;
    end64.centralDirOffset = centralDirOffset;
    Zip64Locator locator;
    locator.endRecordOffset = io_->Tell();
    unsigned char records[Zip64EndRecord::kSize + Zip64Locator::kSize];
    RecordWriter out(records, sizeof records);
    BuildZip64EndRecord(out, end64);
    BuildZip64Locator(out, locator);
    const ZipStatus status = Append(records, sizeof records);
    if (status != ZipStatus::kOk) return status;
  }
  EndRecord end;
  end.entriesHere = countFits ? static_cast<uint32_t>(entryCount_) : kSaturated16;
  end.entriesTotal = end.entriesHere;
  end.centralDirSize = sizeFits ? static_cast<uint32_t>(centralDirSize) : kSaturated32;
  end.centralDirOffset = offsetFits ? static_cast<uint32_t>(centralDirOffset) : kSaturated32;
  unsigned char record[EndRecord::kSize];
  RecordWriter out(record, sizeof record);
  BuildEndRecord(out, end);
  return Append(record, EndRecord::kSize);
}

ZipStatus ZipArchive::Close() {
  if (!open_) return ZipStatus::kParamError;
  ZipStatus status = ZipStatus::kOk;
  if (entry_) status = CloseFileInZip();

  const uint64_t centralDirOffset = io_->Tell();
  const uint64_t centralDirSize = centralDirectory_.TotalSize();
  if (status == ZipStatus::kOk && !centralDirectory_.WriteTo(*io_)) status = ZipStatus::kIoError;
  centralDirectory_.Clear();
  if (status == ZipStatus::kOk) status = WriteEndRecords(centralDirOffset, centralDirSize);
  // Buffered bytes reach the file only here; a failure to write them must
  // not pass for a finished archive.
  if (!io_->Close() && status == ZipStatus::kOk) status = ZipStatus::kIoError;
  Abandon();
  return status;
}

void ZipArchive::Abandon() {
  if (!open_) return;
  entry_.reset();
  centralDirectory_.Clear();
  io_.reset();
  deflater_.reset();
  whole_.reset();
  output_.reset();
  held_.reset();
  heldCapacity_ = 0;
  wholeOut_.reset();
  wholeOutCapacity_ = 0;
  open_ = false;
}

}  // namespace zef
