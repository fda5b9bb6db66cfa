#include "zip/unzip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/code_page.h"
#include "zip/codec.h"
#include "zip/end_record_search.h"
#include "zip/entry_names.h"
#include "zip/entry_spans.h"
#include "zip/extra_fields.h"
#include "zip/zip_headers.h"

namespace zef {
namespace {

constexpr uint32_t kInputBufferSize = 16384;
// Readers that ask for small pieces (extraction takes 8192 bytes) are
// served from this much inflated data: inflating 8 KiB at a time cost a
// fifth of the time.
constexpr uint32_t kStagingSize = 131072;
constexpr uint32_t kOpenModeRead = ZipFileIO::ModeRead | ZipFileIO::ModeExisting;
// A count above this would read as a negative status.
constexpr uint32_t kMaxReadCount = 0x7FFFFFFF;

bool ReadAt(ZipFileIO& io, uint64_t position, void* buffer, uint32_t size) {
  return io.Seek(position, ZipFileIO::SeekSet) && io.Read(buffer, size) == size;
}

enum class Zip64End { kAbsent, kFound, kBroken };

// The ZIP64 end record, when its locator lies just before the end record at
// endRecordPos; recordPos is where it was found. kBroken when a locator is
// there but leads to no record that fits before it.
Zip64End ReadZip64End(ZipFileIO& io, uint64_t endRecordPos, Zip64EndRecord* record,
                      uint64_t* recordPos) {
  if (endRecordPos < Zip64Locator::kSize) return Zip64End::kAbsent;
  const uint64_t locatorPos = endRecordPos - Zip64Locator::kSize;
  unsigned char bytes[Zip64EndRecord::kSize];
  Zip64Locator locator;
  if (!ReadAt(io, locatorPos, bytes, Zip64Locator::kSize) ||
      !ParseZip64Locator(RecordReader(bytes, Zip64Locator::kSize), &locator))
    return Zip64End::kAbsent;
  if (locator.endRecordDisk != 0 || locator.diskCount > 1) return Zip64End::kBroken;

  // The locator's offset counts from the archive start; with bytes before
  // the archive the record is the one right before the locator.
  const uint64_t candidates[] = {locator.endRecordOffset, locatorPos - Zip64EndRecord::kSize};
  for (const uint64_t at : candidates) {
    if (at > locatorPos || locatorPos - at < Zip64EndRecord::kSize) continue;
    if (!ReadAt(io, at, bytes, Zip64EndRecord::kSize) ||
        !ParseZip64EndRecord(RecordReader(bytes, Zip64EndRecord::kSize), record))
      continue;
    // Its extensible data, too, must end before the locator.
    if (record->recordSize > locatorPos - at - Zip64EndRecord::kLeadSize) continue;
    *recordPos = at;
    return Zip64End::kFound;
  }
  return Zip64End::kBroken;
}

// A deflate code of at least two bits (length and distance) gives at most
// 258 bytes, and a literal of at least one bit one byte: no deflate stream
// expands more than 1032 times.
constexpr uint64_t kMaxDeflateRatio = 1032;

}  // namespace

struct UnzipArchive::ReadState {
  std::unique_ptr<unsigned char[]> input;
  const uint8_t* nextIn = nullptr;
  uint32_t availIn = 0;
  codec::InflateStream inflater;  // method 8 only
  bool ended = false;             // the deflate data has ended
  // Inflated bytes not yet delivered: staged[stagedStart, stagedEnd).
  std::unique_ptr<uint8_t[]> staged;
  uint32_t stagedStart = 0;
  uint32_t stagedEnd = 0;
  uint64_t nextCompressedPos = 0;  // relative to the archive start
  uint64_t compressedRemaining = 0;
  uint64_t compressedTotal = 0;
  uint64_t uncompressedRemaining = 0;  // not yet delivered
  uint64_t inflatedRemaining = 0;      // not yet inflated
  uint64_t dataLimit = 0;
  uint32_t storedCrc = 0;  // method 0; method 8 has the inflater's
  uint32_t expectedCrc = 0;
  uint32_t method = 0;
  uint64_t bytesBeforeArchive = 0;
  ZipFileIO* io = nullptr;

  // Ready for another entry; the buffers and the inflater's state stay.
  void Restart() {
    nextIn = nullptr;
    availIn = 0;
    ended = false;
    stagedStart = 0;
    stagedEnd = 0;
    storedCrc = 0;
  }

  // Reads the next chunk when the buffered input is used up.
  bool FillInput() {
    if (availIn > 0 || compressedRemaining == 0) return true;
    const uint32_t chunk =
        static_cast<uint32_t>(std::min(uint64_t{kInputBufferSize}, compressedRemaining));
    if (!io->Seek(nextCompressedPos + bytesBeforeArchive, ZipFileIO::SeekSet) ||
        io->Read(input.get(), chunk) != chunk)
      return false;
    nextCompressedPos += chunk;
    compressedRemaining -= chunk;
    nextIn = input.get();
    availIn = chunk;
    return true;
  }
  uint32_t Crc() const { return method == kMethodDeflated ? inflater.Crc() : storedCrc; }

  // Once the declared size is delivered, the entry's data must end there:
  // a deflate stream within the entry's compressed bytes, giving nothing
  // more; stored data with no byte left over. Otherwise the records lie
  // about the size (one byte declared, a gigabyte inflated) and the data
  // is damaged: kDataError.
  ZipStatus EndOfData() {
    if (method != kMethodDeflated) {
      return availIn == 0 && compressedRemaining == 0 ? ZipStatus::kOk : ZipStatus::kDataError;
    }
    // No compressed bytes at all cannot give anything either.
    if (ended || (compressedTotal == 0 && availIn == 0)) return ZipStatus::kOk;
    uint8_t probe[64];
    for (;;) {
      if (!FillInput()) return ZipStatus::kIoError;
      uint8_t* out = probe;
      uint32_t room = sizeof probe;
      const int result = inflater.Inflate(nextIn, availIn, out, room);
      if (room != sizeof probe) return ZipStatus::kDataError;
      if (result == Z_STREAM_END) break;
      // Damaged, or the compressed bytes end before the stream does.
      if (result != Z_OK) return ZipStatus::kDataError;
    }
    ended = true;
    return ZipStatus::kOk;
  }
};

UnzipArchive::UnzipArchive() = default;
UnzipArchive::~UnzipArchive() = default;

bool UnzipArchive::Open(const char* path, ZipFileIO* io, RecordAtStart atStart) {
  if (open_) Close();
  overlapRefused_ = false;
  io_.reset(io != nullptr ? io : new ZipFileIO);
  if (!io_->Open(path, kOpenModeRead)) return false;

  if (!io_->Seek(0, ZipFileIO::SeekEnd)) {
    io_->Close();
    return false;
  }
  fileSize_ = io_->Tell();

  const std::optional<uint64_t> found = FindEndRecord(*io_);
  const uint64_t recordPos = found.value_or(0);
  unsigned char bytes[EndRecord::kSize];
  EndRecord end;
  bool ok = found && (recordPos != 0 || atStart == RecordAtStart::kAccepted) &&
            ReadAt(*io_, recordPos, bytes, EndRecord::kSize) &&
            ParseEndRecord(RecordReader(bytes, EndRecord::kSize), &end);
  bool oneDisk = end.thisDisk == 0 && end.centralDirDisk == 0;
  uint64_t entriesHere = end.entriesHere;
  uint64_t entriesTotal = end.entriesTotal;
  uint64_t cdSize = end.centralDirSize;
  uint64_t cdOffset = end.centralDirOffset;
  // Where the central directory ends: at the end record, or at the ZIP64
  // end record when there is one, whose values then hold.
  uint64_t directoryEnd = recordPos;
  Zip64EndRecord end64;
  if (ok) {
    switch (ReadZip64End(*io_, recordPos, &end64, &directoryEnd)) {
      case Zip64End::kAbsent:
        break;
      case Zip64End::kFound:
        oneDisk = end64.thisDisk == 0 && end64.centralDirDisk == 0;
        entriesHere = end64.entriesHere;
        entriesTotal = end64.entriesTotal;
        cdSize = end64.centralDirSize;
        cdOffset = end64.centralDirOffset;
        break;
      case Zip64End::kBroken:
        // Bytes that only look like a locator (the end of a comment, say)
        // do not spoil an end record whose values are all there.
        ok = end.entriesHere != kSaturated16 && end.entriesTotal != kSaturated16 &&
             end.centralDirSize != kSaturated32 && end.centralDirOffset != kSaturated32;
        break;
    }
  }
  // One disk only: a spanned archive is refused. The directory must lie
  // before its end record, its offset and size summed without a wrap.
  ok = ok && oneDisk && entriesTotal == entriesHere && cdSize <= directoryEnd &&
       cdOffset <= directoryEnd - cdSize;
  if (!ok) {
    io_->Close();
    return false;
  }

  // A count is only a claim: the directory's bytes hold at most this many
  // records, and nothing is walked or set aside beyond them.
  globalInfo_.claimedEntryCount = entriesHere;
  globalInfo_.entryCount = std::min(entriesHere, cdSize / CentralRecord::kSize);
  globalInfo_.commentSize = end.commentSize;
  endRecordPos_ = recordPos;
  centralDirSize_ = cdSize;
  centralDirOffset_ = cdOffset;
  bytesBeforeArchive_ = directoryEnd - cdOffset - cdSize;
  readState_.reset();
  open_ = true;
  if (!IndexDirectory()) {
    io_->Close();
    open_ = false;
    overlapRefused_ = true;
    return false;
  }
  GoToFirstFile();
  return true;
}

bool UnzipArchive::IndexDirectory() {
  // Made anew rather than changed: archives opened beside this one may be
  // reading the one there is.
  std::shared_ptr<Directory> made = std::make_shared<Directory>();
  DirectoryIndex& index = made->index;
  // Room for the records the directory claims, as far as its size holds
  // them, set aside once the first ones were read: a directory of junk
  // fails before it costs more than a little, and a real one is not
  // copied while it grows.
  constexpr uint64_t kFirstRecords = 1024;
  constexpr uint64_t kReserveLimit = uint64_t{1} << 22;
  const uint64_t claimed = std::min(globalInfo_.entryCount, kReserveLimit);
  const uint64_t variableBytes = centralDirSize_ - claimed * CentralRecord::kSize;
  index.Reserve(static_cast<size_t>(std::min(claimed, kFirstRecords)), 0);
  uint64_t recordOffset = centralDirOffset_;
  // Both kept across the records: no allocation for each name.
  std::string storedName;
  std::string name;
  for (uint64_t i = 0; i < globalInfo_.entryCount; ++i) {
    if (i == kFirstRecords)
      index.Reserve(static_cast<size_t>(claimed),
                    static_cast<size_t>(std::min(variableBytes, kReserveLimit * 64)));
    CentralRecord central;
    if (ReadRecordAt(recordOffset, &central) != ZipStatus::kOk) break;
    const unsigned char* stored = variablePart_.get();
    const unsigned char* extra = stored + central.nameSize;
    storedName.assign(reinterpret_cast<const char*>(stored), central.nameSize);
    const bool fits =
        EntryNameInCodePage(storedName, central.flags, RecordReader(extra, central.extraSize),
                            &name, namesConverter_.get());
    if (!index.Add(central, recordOffset, stored, extra, name, fits)) break;
    recordOffset +=
        uint64_t{CentralRecord::kSize} + central.nameSize + central.extraSize + central.commentSize;
  }

  std::vector<EntrySpan> spans;
  spans.reserve(index.Size());
  for (size_t i = 0; i < index.Size(); ++i) {
    const DirectoryIndex::Entry& e = index.At(i);
    spans.push_back(SpanOfEntry(e.localHeaderOffset, e.nameSize, e.compressedSize));
  }
  if (!SpansLieApart(spans, centralDirOffset_)) return false;
  made->entryStarts.reserve(spans.size());
  for (const EntrySpan& span : spans) made->entryStarts.push_back(span.start);
  directory_ = std::move(made);
  return true;
}

namespace {

// The numbers of a record, as the central record or the index holds them
// (the two name their fields alike), with the UTC time from its extra field.
template <typename Record>
void FillEntryInfo(const Record& r, RecordReader extraField, size_t nameInCodePageSize,
                   bool nameFits, ZipEntryInfo* info) {
  ZipEntryInfo& record = *info;
  record.versionMadeBy = r.versionMadeBy;
  record.versionNeeded = r.versionNeeded;
  record.flags = r.flags;
  record.compressionMethod = r.method;
  record.dosDateTime = r.dosDateTime;
  record.crc32 = r.crc32;
  record.compressedSize = r.compressedSize;
  record.uncompressedSize = r.uncompressedSize;
  record.nameSize = r.nameSize;
  record.extraFieldSize = r.extraSize;
  record.commentSize = r.commentSize;
  record.diskNumberStart = r.diskNumberStart;
  record.internalAttributes = r.internalAttributes;
  record.externalAttributes = r.externalAttributes;
  record.dateTime = ZipDateTimeFromDosDateTime(record.dosDateTime);
  UtcTime modified;
  record.hasUtcModificationTime =
      FindUtcModificationTime(extraField, record.dosDateTime, &modified);
  record.utcModificationTime = record.hasUtcModificationTime ? modified.seconds : 0;
  record.utcModificationNanoseconds = record.hasUtcModificationTime ? modified.nanoseconds : 0;
  record.nameInCodePageSize = static_cast<uint32_t>(nameInCodePageSize);
  record.nameFitsCodePage = nameFits;
}

}  // namespace

void UnzipArchive::InfoFromIndex(size_t index, ZipEntryInfo* info, std::string* name, void* extra,
                                 uint32_t extraBufferSize, std::string* storedName) const {
  const DirectoryIndex::Entry& e = Index().At(index);
  const std::string_view extraField = Index().Extra(index);
  // An index of records without names or extra fields has no arena at all:
  // its views point nowhere, and memcpy takes no null pointer even for 0 bytes.
  if (extra != nullptr && !extraField.empty())
    std::memcpy(extra, extraField.data(), std::min<size_t>(extraField.size(), extraBufferSize));
  if (info != nullptr)
    FillEntryInfo(e, RecordReader(extraField.data(), extraField.size()), Index().Name(index).size(),
                  e.nameFitsCodePage, info);
  if (name != nullptr) name->assign(Index().Name(index));
  if (storedName != nullptr) storedName->assign(Index().StoredName(index));
}

ZipStatus UnzipArchive::GetGlobalInfo(ZipGlobalInfo* info) {
  if (!open_) return ZipStatus::kParamError;
  if (info != nullptr) *info = globalInfo_;
  return ZipStatus::kOk;
}

namespace {

// The first size bytes of a stored string into a caller's buffer, with a
// terminator when it is shorter than the buffer.
// A name shorter than the buffer is terminated; a longer one fills it.
void CopyName(const std::string& name, char* buffer, uint32_t bufferSize) {
  if (buffer == nullptr) return;
  size_t size = name.size();
  if (size < bufferSize) {
    buffer[size] = '\0';
  } else {
    size = bufferSize;
  }
  if (size > 0) std::memcpy(buffer, name.data(), size);
}

}  // namespace

bool UnzipArchive::EnsureVariablePart(uint32_t size) {
  try {
    if (!variablePart_) variablePart_.reset(new unsigned char[kVariablePartSize]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return size <= kVariablePartSize;
}

ZipStatus UnzipArchive::ReadRecordAt(uint64_t recordOffset, CentralRecord* central,
                                     bool numbersOnly) {
  ZipFileIO& io = *io_;
  if (!io.Seek(recordOffset + bytesBeforeArchive_, ZipFileIO::SeekSet)) return ZipStatus::kIoError;

  // The fixed part in one read: a listing of many entries would otherwise
  // pay a call per byte.
  unsigned char fixed[CentralRecord::kSize];
  const uint32_t got = io.Read(fixed, CentralRecord::kSize);
  const ZipStatus status = ParseCentralRecord(RecordReader(fixed, got), central);
  if (status != ZipStatus::kOk) return status;
  // Without a saturated field the extra field has nothing to add.
  if (numbersOnly && central->compressedSize != kSaturated32 &&
      central->uncompressedSize != kSaturated32 && central->localHeaderOffset != kSaturated32 &&
      central->diskNumberStart != kSaturated16)
    return ZipStatus::kOk;

  // Name and extra field follow in memory: the extra field holds what the
  // fixed part cannot.
  const uint32_t variableSize = central->nameSize + central->extraSize;
  if (!EnsureVariablePart(variableSize)) return ZipStatus::kInternalError;
  if (variableSize > 0 && io.Read(variablePart_.get(), variableSize) != variableSize)
    return ZipStatus::kIoError;
  if (!ApplyZip64Extra(RecordReader(variablePart_.get() + central->nameSize, central->extraSize),
                       central))
    return ZipStatus::kBadArchive;
  return ZipStatus::kOk;
}

ZipStatus UnzipArchive::ReadCentralRecord(ZipEntryInfo* info, uint64_t* localHeaderOffset,
                                          std::string* name, void* extra, uint32_t extraBufferSize,
                                          char* comment, uint32_t commentBufferSize,
                                          std::string* storedName) {
  ZipFileIO& io = *io_;
  if (currentIndex_ < Index().Size()) {
    const DirectoryIndex::Entry& e = Index().At(static_cast<size_t>(currentIndex_));
    InfoFromIndex(static_cast<size_t>(currentIndex_), info, name, extra, extraBufferSize,
                  storedName);
    if (localHeaderOffset != nullptr) *localHeaderOffset = e.localHeaderOffset;
    if (comment == nullptr) return ZipStatus::kOk;
    // Comments are not kept: read from the record when asked for.
    const uint32_t toRead = std::min<uint32_t>(e.commentSize, commentBufferSize);
    if (toRead > 0 && !ReadAt(io,
                              e.recordOffset + bytesBeforeArchive_ + CentralRecord::kSize +
                                  e.nameSize + e.extraSize,
                              comment, toRead))
      return ZipStatus::kIoError;
    if (e.commentSize < commentBufferSize) comment[e.commentSize] = '\0';
    return ZipStatus::kOk;
  }
  // Beyond the index: the record the pass could not read, read again.
  CentralRecord central;
  const ZipStatus status = ReadRecordAt(currentRecordOffset_, &central);
  if (status != ZipStatus::kOk) return status;
  const unsigned char* recordName = variablePart_.get();
  const unsigned char* storedExtra = recordName + central.nameSize;

  // The name as the process sees it, which may come from the extra field.
  std::string entryName;
  const RecordReader extraField(storedExtra, central.extraSize);
  const bool nameFits =
      EntryNameInCodePage(std::string(reinterpret_cast<const char*>(recordName), central.nameSize),
                          central.flags, extraField, &entryName, namesConverter_.get());
  if (extra != nullptr)
    std::memcpy(extra, storedExtra, std::min(central.extraSize, extraBufferSize));
  if (comment != nullptr) {
    const uint32_t toRead = std::min(central.commentSize, commentBufferSize);
    if (toRead > 0 && io.Read(comment, toRead) != toRead) return ZipStatus::kIoError;
    if (central.commentSize < commentBufferSize) comment[central.commentSize] = '\0';
  }

  if (info != nullptr) FillEntryInfo(central, extraField, entryName.size(), nameFits, info);
  if (name != nullptr) *name = std::move(entryName);
  if (storedName != nullptr)
    storedName->assign(reinterpret_cast<const char*>(recordName), central.nameSize);
  if (localHeaderOffset != nullptr) *localHeaderOffset = central.localHeaderOffset;
  return ZipStatus::kOk;
}

ZipStatus UnzipArchive::MoveTo(bool first, std::string* name) {
  if (!open_) return ZipStatus::kParamError;
  if (first) {
    currentRecordOffset_ = centralDirOffset_;
    currentIndex_ = 0;
  } else {
    if (!currentValid_) return ZipStatus::kEndOfList;
    if (currentIndex_ + 1 == globalInfo_.entryCount) return ZipStatus::kEndOfList;
    ++currentIndex_;
    currentRecordOffset_ += CentralRecord::kSize + currentInfo_.nameSize +
                            currentInfo_.extraFieldSize + currentInfo_.commentSize;
  }
  if (currentIndex_ < Index().Size())
    currentRecordOffset_ = Index().At(static_cast<size_t>(currentIndex_)).recordOffset;
  const ZipStatus status =
      ReadCentralRecord(&currentInfo_, &currentLocalHeaderOffset_, name, nullptr, 0, nullptr, 0);
  currentValid_ = status == ZipStatus::kOk;
  return status;
}

ZipStatus UnzipArchive::GoToFirstFile() { return MoveTo(true, nullptr); }

ZipStatus UnzipArchive::GoToIndex(uint64_t index) {
  if (!open_) return ZipStatus::kParamError;
  if (index >= globalInfo_.entryCount) return ZipStatus::kParamError;
  if (index >= Index().Size()) {
    // A walk stops at the first record that cannot be read, and so does
    // the index: walk to it and meet what the walk meets.
    ZipStatus status = Index().Size() == 0 ? GoToFirstFile() : GoToIndex(Index().Size() - 1);
    while (status == ZipStatus::kOk && currentIndex_ < index) status = GoToNextFile();
    return status;
  }
  currentIndex_ = index;
  currentRecordOffset_ = Index().At(static_cast<size_t>(index)).recordOffset;
  const ZipStatus status =
      ReadCentralRecord(&currentInfo_, &currentLocalHeaderOffset_, nullptr, nullptr, 0, nullptr, 0);
  currentValid_ = status == ZipStatus::kOk;
  return status;
}

ZipStatus UnzipArchive::GoToNextFile() { return MoveTo(false, nullptr); }

ZipStatus UnzipArchive::GetCurrentFileInfo(ZipEntryInfo* info, char* name, uint32_t nameBufferSize,
                                           void* extra, uint32_t extraBufferSize, char* comment,
                                           uint32_t commentBufferSize, std::string* storedName) {
  if (!open_) return ZipStatus::kParamError;
  const ZipStatus status =
      ReadCentralRecord(info, nullptr, name != nullptr ? &nameCopy_ : nullptr, extra,
                        extraBufferSize, comment, commentBufferSize, storedName);
  if (status == ZipStatus::kOk) {
    CopyName(nameCopy_, name, nameBufferSize);
  }
  return status;
}

bool UnzipArchive::SetNamesCharset(const std::string& charset) {
  std::unique_ptr<TextConverter> converter;
  if (!charset.empty()) {
    // The converter knows UTF-8 by that name on every system.
    const std::string target = CodePageIsUtf8() ? "UTF-8" : CodePageCharset();
    converter.reset(new TextConverter(charset, target));
    if (!converter->IsOpen()) return false;
  }
  namesConverter_ = std::move(converter);
  namesCharset_ = charset;
  // The index holds the names as converted: an open archive is read again.
  if (open_) IndexDirectory();
  return true;
}

bool UnzipArchive::OpenBeside(const UnzipArchive& other) {
  if (open_) Close();
  overlapRefused_ = false;
  // A converter of its own: one keeps state while it converts.
  if (!other.open_ || !SetNamesCharset(other.namesCharset_)) return false;
  std::unique_ptr<ZipFileIO> io(new ZipFileIO);
  if (!io->OpenBeside(*other.io_)) return false;
  io_ = std::move(io);
  globalInfo_ = other.globalInfo_;
  fileSize_ = other.fileSize_;
  bytesBeforeArchive_ = other.bytesBeforeArchive_;
  endRecordPos_ = other.endRecordPos_;
  centralDirSize_ = other.centralDirSize_;
  centralDirOffset_ = other.centralDirOffset_;
  directory_ = other.directory_;
  readState_.reset();
  open_ = true;
  GoToFirstFile();
  return true;
}

ZipStatus UnzipArchive::GetCurrentFileInfo(ZipEntryInfo* info, std::string* name) {
  if (!open_) return ZipStatus::kParamError;
  return ReadCentralRecord(info, nullptr, name, nullptr, 0, nullptr, 0);
}

ZipStatus UnzipArchive::LocateFile(const char* name) {
  if (!open_) return ZipStatus::kParamError;
  if (name == nullptr) return ZipStatus::kParamError;
  return LocateFile(name, std::strlen(name));
}

ZipStatus UnzipArchive::LocateFile(const char* name, size_t length) {
  if (!open_) return ZipStatus::kParamError;
  if (name == nullptr) return ZipStatus::kParamError;
  // No stored name is longer.
  if (length > 0xFFFF) return ZipStatus::kEndOfList;
  if (!currentValid_) return ZipStatus::kEndOfList;

  // A name stored byte for byte as asked wins; only without one does the
  // first entry equal to it up to ASCII case count (cs/Makefile and
  // cs/makefile are two files). Names are compared whole: an entry name
  // with a zero byte inside does not match its first part, and a name the
  // code page cannot hold matches nothing.
  const std::string_view wanted(name, length);
  std::optional<size_t> found = Index().FindExact(wanted);
  if (!found) found = Index().FindFolded(wanted);
  if (found) return GoToIndex(*found);

  // Not found: the current entry stays, and a directory that could not be
  // read to its end says so, as a walk through it would.
  ZipStatus status = ZipStatus::kEndOfList;
  if (Index().Size() < globalInfo_.entryCount) {
    const uint64_t index = currentIndex_;
    const uint64_t recordOffset = currentRecordOffset_;
    const ZipEntryInfo info = currentInfo_;
    const uint64_t localHeaderOffset = currentLocalHeaderOffset_;
    status = GoToIndex(Index().Size());
    if (status == ZipStatus::kOk) status = ZipStatus::kEndOfList;
    currentIndex_ = index;
    currentRecordOffset_ = recordOffset;
    currentInfo_ = info;
    currentLocalHeaderOffset_ = localHeaderOffset;
    currentValid_ = true;
  }
  return status;
}

ZipStatus UnzipArchive::CheckLocalHeader(uint64_t* dataOffset) {
  ZipFileIO& io = *io_;
  // An offset so large that the archive's start would carry it past the
  // end of the positions is no offset in this file.
  const uint64_t headerPos = currentLocalHeaderOffset_ + bytesBeforeArchive_;
  if (headerPos < currentLocalHeaderOffset_) return ZipStatus::kBadArchive;
  const ZipEntryInfo& central = currentInfo_;
  // The central name first, while its record is still at hand (it was just
  // read): the local header's name must be the same, byte for byte, or the
  // header is another file's.
  if (currentIndex_ < Index().Size()) {
    const std::string_view stored = Index().StoredName(static_cast<size_t>(currentIndex_));
    if (!EnsureVariablePart(static_cast<uint32_t>(stored.size()))) return ZipStatus::kInternalError;
    if (!stored.empty()) std::memcpy(variablePart_.get(), stored.data(), stored.size());
  } else {
    CentralRecord record;
    const ZipStatus reread = ReadRecordAt(currentRecordOffset_, &record);
    if (reread == ZipStatus::kInternalError) return reread;
    if (reread != ZipStatus::kOk || record.nameSize != central.nameSize ||
        record.localHeaderOffset != currentLocalHeaderOffset_)
      return ZipStatus::kBadArchive;
  }
  // The local header and its name in one read, behind the central name.
  const uint32_t nameSize = central.nameSize;
  unsigned char* const local = variablePart_.get() + nameSize;
  LocalHeader header;
  if (!ReadAt(io, headerPos, local, LocalHeader::kSize + nameSize) ||
      !ParseLocalHeader(RecordReader(local, LocalHeader::kSize), &header))
    return ZipStatus::kBadArchive;
  // Encrypted data would come out as ciphertext: refused before any of it.
  if (((header.flags | central.flags) & kFlagEncrypted) != 0) {
    entryRefusal_ = EntryRefusal::kEncrypted;
    return ZipStatus::kBadArchive;
  }
  if (header.method == central.compressionMethod && header.method != kMethodStored &&
      header.method != kMethodDeflated) {
    entryRefusal_ = EntryRefusal::kMethod;
    return ZipStatus::kBadArchive;
  }
  if (header.method != central.compressionMethod || header.nameSize != nameSize ||
      std::memcmp(local + LocalHeader::kSize, variablePart_.get(), nameSize) != 0)
    return ZipStatus::kBadArchive;

  // With a data descriptor the sizes follow the data; the directory is
  // trusted. Otherwise they must agree, ZIP64 values included.
  if ((header.flags & kFlagDataDescriptor) == 0) {
    if (header.compressedSize == kSaturated32 || header.uncompressedSize == kSaturated32) {
      if (!EnsureVariablePart(header.extraSize)) return ZipStatus::kInternalError;
      if (!ReadAt(io, headerPos + LocalHeader::kSize + header.nameSize, variablePart_.get(),
                  header.extraSize))
        return ZipStatus::kBadArchive;
      ApplyZip64Extra(RecordReader(variablePart_.get(), header.extraSize), &header);
    }
    if (header.crc32 != central.crc32 || header.compressedSize != central.compressedSize ||
        header.uncompressedSize != central.uncompressedSize)
      return ZipStatus::kBadArchive;
  }
  // The header was read, so it lies in the file and these sums cannot wrap.
  *dataOffset = currentLocalHeaderOffset_ + LocalHeader::kSize + header.nameSize + header.extraSize;
  // Now that the local extra field's length is known: the data must end
  // before the next entry (or the directory) begins.
  const uint64_t nextStart =
      NextEntryStart(directory_->entryStarts, currentLocalHeaderOffset_, centralDirOffset_);
  if (*dataOffset > nextStart || central.compressedSize > nextStart - *dataOffset)
    return ZipStatus::kBadArchive;
  return ZipStatus::kOk;
}

ZipStatus UnzipArchive::OpenCurrentFile() {
  if (!open_) return ZipStatus::kParamError;
  if (!currentValid_) return ZipStatus::kParamError;
  if (readState_) CloseCurrentFile();

  uint64_t dataOffset = 0;
  entryRefusal_ = EntryRefusal::kNone;
  const ZipStatus status = CheckLocalHeader(&dataOffset);
  if (status == ZipStatus::kBadArchive && entryRefusal_ == EntryRefusal::kNone) {
    entryRefusal_ = EntryRefusal::kHeaderMismatch;
  }
  if (status != ZipStatus::kOk) return status;

  // The last entry's state is used again: making it anew for every entry
  // cost more than inflating a small one.
  std::unique_ptr<ReadState> state = std::move(spareState_);
  try {
    if (!state) state.reset(new ReadState);
    state->Restart();
    if (!state->input) state->input.reset(new unsigned char[kInputBufferSize]);
  } catch (const std::bad_alloc&) {
    return ZipStatus::kInternalError;
  }

  state->expectedCrc = currentInfo_.crc32;
  state->compressedRemaining = currentInfo_.compressedSize;
  state->compressedTotal = currentInfo_.compressedSize;
  state->uncompressedRemaining = currentInfo_.uncompressedSize;
  state->inflatedRemaining = currentInfo_.uncompressedSize;
  state->nextCompressedPos = dataOffset;
  state->method = currentInfo_.compressionMethod;
  state->bytesBeforeArchive = bytesBeforeArchive_;
  const uint64_t dataPos = dataOffset + bytesBeforeArchive_;
  const uint64_t inFile = std::min(currentInfo_.compressedSize,
                                   dataPos < fileSize_ ? fileSize_ - dataPos : uint64_t{0});
  state->dataLimit = state->method == kMethodStored           ? inFile
                     : inFile > UINT64_MAX / kMaxDeflateRatio ? UINT64_MAX
                                                              : inFile * kMaxDeflateRatio;
  state->io = io_.get();
  if (state->method == kMethodDeflated) {
    // A failed set-up leaves the stream unusable and the first read
    // reports zlib's error.
    state->inflater.Reset();
  }
  readState_ = std::move(state);
  return ZipStatus::kOk;
}

ZipStatus UnzipArchive::ReadCurrentFile(void* buffer, uint32_t length, uint32_t* count) {
  *count = 0;
  if (!open_ || !readState_) return ZipStatus::kParamError;
  ReadState& rs = *readState_;
  uint32_t room = static_cast<uint32_t>(
      std::min({uint64_t{length}, rs.uncompressedRemaining, uint64_t{kMaxReadCount}}));
  if (room == 0) return ZipStatus::kOk;

  uint8_t* out = static_cast<uint8_t*>(buffer);
  // Hands over n bytes that are in place at out.
  auto deliver = [&](uint32_t n) {
    out += n;
    room -= n;
    *count += n;
    rs.uncompressedRemaining -= n;
  };

  if (rs.method != kMethodDeflated) {
    while (room > 0) {
      if (!rs.FillInput()) return ZipStatus::kIoError;
      if (rs.availIn == 0) break;
      const uint32_t copy = std::min(room, rs.availIn);
      std::memcpy(out, rs.nextIn, copy);
      rs.storedCrc = codec::Crc32(rs.storedCrc, out, copy);
      rs.nextIn += copy;
      rs.availIn -= copy;
      deliver(copy);
    }
    return ZipStatus::kOk;
  }

  while (room > 0) {
    if (rs.stagedStart < rs.stagedEnd) {
      const uint32_t n = std::min(room, rs.stagedEnd - rs.stagedStart);
      std::memcpy(out, rs.staged.get() + rs.stagedStart, n);
      rs.stagedStart += n;
      deliver(n);
      continue;
    }
    if (rs.ended) break;
    if (!rs.FillInput()) return ZipStatus::kIoError;

    // Straight into the caller's buffer when it takes a big piece or the
    // rest of the entry; through the staging buffer otherwise.
    const bool direct = room >= kStagingSize || uint64_t{room} >= rs.inflatedRemaining;
    if (!direct && !rs.staged) {
      try {
        rs.staged.reset(new uint8_t[kStagingSize]);
      } catch (const std::bad_alloc&) {
        // Without it the caller's buffer takes the data: slower, not wrong.
      }
    }
    uint8_t* target = direct || !rs.staged ? out : rs.staged.get();
    uint32_t targetRoom =
        target == out
            ? room
            : static_cast<uint32_t>(std::min(uint64_t{kStagingSize}, rs.inflatedRemaining));
    uint8_t* const start = target;
    const int result = rs.inflater.Inflate(rs.nextIn, rs.availIn, target, targetRoom);
    const uint32_t produced = static_cast<uint32_t>(target - start);
    rs.inflatedRemaining -= produced;
    if (start == out) {
      deliver(produced);
    } else {
      rs.stagedStart = 0;
      rs.stagedEnd = produced;
    }
    if (result == Z_STREAM_END) {
      rs.ended = true;
    } else if (result != Z_OK) {
      return ZipStatusOfZlib(result);
    }
  }
  return ZipStatus::kOk;
}

uint64_t UnzipArchive::CurrentFileRemaining() const {
  return readState_ ? readState_->uncompressedRemaining : 0;
}

uint64_t UnzipArchive::CurrentFileDataLimit() const {
  return readState_ ? readState_->dataLimit : 0;
}

ZipStatus UnzipArchive::CloseCurrentFile() {
  if (!open_ || !readState_) return ZipStatus::kParamError;
  ZipStatus status = ZipStatus::kOk;
  // All the data was delivered: it must end there, then have its CRC.
  if (readState_->uncompressedRemaining == 0) {
    status = readState_->EndOfData();
    if (status == ZipStatus::kOk && readState_->Crc() != readState_->expectedCrc)
      status = ZipStatus::kCrcError;
  }
  spareState_ = std::move(readState_);
  return status;
}

ZipStatus UnzipArchive::Close() {
  if (!open_) return ZipStatus::kParamError;
  if (readState_) CloseCurrentFile();
  spareState_.reset();
  directory_.reset();
  io_->Close();
  io_.reset();
  open_ = false;
  currentValid_ = false;
  return ZipStatus::kOk;
}

}  // namespace zef
