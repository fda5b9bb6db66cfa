/*
 * Translates ZIP records between their byte layout and structs, field by field in disk order. The
 * parsers take their reader by value, so the caller's cursor does not move, and they fill the
 * struct even when they then report failure. Values too wide for a 32-bit field are written as
 * kSaturated32 and carried by a ZIP64 extra block, which BuildZip64Extra writes and
 * ApplyZip64Extra reads back after the fixed part has been parsed.
 */
#include "zip/zip_headers.h"

#include "zip/zip_status.h"

namespace zef {

namespace {

// Replaces a saturated value by the block's next one; false when the block
// has none left for it.
bool TakeWide(RecordReader& block, uint64_t* value) {
  // A value that is not saturated consumes nothing, which keeps the block's cursor on the next
  // value that is present.
  if (*value != kSaturated32) return true;
  if (block.Remaining() < 8) return false;
  *value = block.U64();
  return true;
}

// 64-bit values in 32-bit fields: what does not fit is saturated.
uint32_t Narrow(uint64_t value) {
  // 0xFFFFFFFF itself counts as not fitting, since a reader would take it for the marker;
  // Zip64Fields must mark a value of exactly that size too.
  return value < kSaturated32 ? static_cast<uint32_t>(value) : kSaturated32;
}

}  // namespace

bool ParseEndRecord(RecordReader in, EndRecord* record) {
  const uint32_t signature = in.U32();
  record->thisDisk = in.U16();
  record->centralDirDisk = in.U16();
  record->entriesHere = in.U16();
  record->entriesTotal = in.U16();
  record->centralDirSize = in.U32();
  record->centralDirOffset = in.U32();
  record->commentSize = in.U16();
  // One Ok() check after the last read answers for the whole run, so the fields mean something
  // only when this returns true.
  return in.Ok() && signature == EndRecord::kSignature;
}

// Nothing is narrowed here: the caller puts kSaturated16 or kSaturated32 in the fields whose
// values go to the ZIP64 end record.
void BuildEndRecord(RecordWriter& out, const EndRecord& record) {
  out.U32(EndRecord::kSignature);
  out.U16(record.thisDisk);
  out.U16(record.centralDirDisk);
  out.U16(record.entriesHere);
  out.U16(record.entriesTotal);
  out.U32(record.centralDirSize);
  out.U32(record.centralDirOffset);
  out.U16(record.commentSize);
}

ZipStatus ParseCentralRecord(RecordReader in, CentralRecord* record) {
  const uint32_t signature = in.U32();
  // Tested before the signature is compared, so that bytes ending early give kIoError and not
  // kBadArchive.
  if (!in.Ok()) return ZipStatus::kIoError;
  if (signature != CentralRecord::kSignature) return ZipStatus::kBadArchive;
  record->versionMadeBy = in.U16();
  record->versionNeeded = in.U16();
  record->flags = in.U16();
  record->method = in.U16();
  record->dosDateTime = in.U32();
  record->crc32 = in.U32();
  record->compressedSize = in.U32();
  record->uncompressedSize = in.U32();
  record->nameSize = in.U16();
  record->extraSize = in.U16();
  record->commentSize = in.U16();
  record->diskNumberStart = in.U16();
  record->internalAttributes = in.U16();
  record->externalAttributes = in.U32();
  record->localHeaderOffset = in.U32();
  return in.Ok() ? ZipStatus::kOk : ZipStatus::kIoError;
}

void BuildCentralRecord(RecordWriter& out, const CentralRecord& record) {
  out.U32(CentralRecord::kSignature);
  out.U16(record.versionMadeBy);
  out.U16(record.versionNeeded);
  out.U16(record.flags);
  out.U16(record.method);
  out.U32(record.dosDateTime);
  out.U32(record.crc32);
  out.U32(Narrow(record.compressedSize));
  out.U32(Narrow(record.uncompressedSize));
  out.U16(record.nameSize);
  out.U16(record.extraSize);
  out.U16(record.commentSize);
  out.U16(record.diskNumberStart);
  out.U16(record.internalAttributes);
  out.U32(record.externalAttributes);
  out.U32(Narrow(record.localHeaderOffset));
}

bool ParseLocalHeader(RecordReader in, LocalHeader* header) {
  const uint32_t signature = in.U32();
  header->versionNeeded = in.U16();
  header->flags = in.U16();
  header->method = in.U16();
  header->dosDateTime = in.U32();
  header->crc32 = in.U32();
  header->compressedSize = in.U32();
  header->uncompressedSize = in.U32();
  header->nameSize = in.U16();
  header->extraSize = in.U16();
  return in.Ok() && signature == LocalHeader::kSignature;
}

void BuildLocalHeader(RecordWriter& out, const LocalHeader& header) {
  out.U32(LocalHeader::kSignature);
  out.U16(header.versionNeeded);
  out.U16(header.flags);
  out.U16(header.method);
  out.U32(header.dosDateTime);
  // Shared with the patching of a closed entry, so both write the same 12 bytes; the fields before
  // it take 4 + 2 + 2 + 2 + 4 = 14 bytes, which is kCrcOffset.
  BuildLocalCrcAndSizes(out, header);
  out.U16(header.nameSize);
  out.U16(header.extraSize);
}

void BuildLocalCrcAndSizes(RecordWriter& out, const LocalHeader& header) {
  out.U32(header.crc32);
  out.U32(Narrow(header.compressedSize));
  out.U32(Narrow(header.uncompressedSize));
}

bool ParseZip64EndRecord(RecordReader in, Zip64EndRecord* record) {
  const uint32_t signature = in.U32();
  record->recordSize = in.U64();
  record->versionMadeBy = in.U16();
  record->versionNeeded = in.U16();
  record->thisDisk = in.U32();
  record->centralDirDisk = in.U32();
  record->entriesHere = in.U64();
  record->entriesTotal = in.U64();
  record->centralDirSize = in.U64();
  record->centralDirOffset = in.U64();
  // The stated size leaves out the 12 lead bytes, so it must be at least 56 - 12 = 44; a larger
  // one is accepted, as extensible data may follow.
  return in.Ok() && signature == Zip64EndRecord::kSignature &&
         record->recordSize >= Zip64EndRecord::kSize - Zip64EndRecord::kLeadSize;
}

void BuildZip64EndRecord(RecordWriter& out, const Zip64EndRecord& record) {
  out.U32(Zip64EndRecord::kSignature);
  out.U64(record.recordSize);
  out.U16(record.versionMadeBy);
  out.U16(record.versionNeeded);
  out.U32(record.thisDisk);
  out.U32(record.centralDirDisk);
  out.U64(record.entriesHere);
  out.U64(record.entriesTotal);
  out.U64(record.centralDirSize);
  out.U64(record.centralDirOffset);
}

bool ParseZip64Locator(RecordReader in, Zip64Locator* locator) {
  const uint32_t signature = in.U32();
  locator->endRecordDisk = in.U32();
  locator->endRecordOffset = in.U64();
  locator->diskCount = in.U32();
  return in.Ok() && signature == Zip64Locator::kSignature;
}

void BuildZip64Locator(RecordWriter& out, const Zip64Locator& locator) {
  out.U32(Zip64Locator::kSignature);
  out.U32(locator.endRecordDisk);
  out.U64(locator.endRecordOffset);
  out.U32(locator.diskCount);
}

bool FindExtraBlock(RecordReader extra, uint32_t id, RecordReader* data) {
  bool found = false;
  ForEachExtraBlock(extra, [&](uint32_t blockId, RecordReader blockData) {
    // Returning true goes on to the next block, false ends the walk, so the first match wins over
    // later duplicates. Without a match *data is left untouched.
    if (blockId != id) return true;
    *data = blockData;
    found = true;
    return false;
  });
  return found;
}

bool ApplyZip64Extra(RecordReader extra, CentralRecord* record) {
  // Without a block, the empty reader gives no value.
  RecordReader block;
  FindExtraBlock(extra, kExtraZip64, &block);
  // The three calls must keep this order, as each takes the next 8 bytes. With sizes 1000 and
  // 0xFFFFFFFF and a saturated offset, a 16-byte block gives its first 8 bytes to the compressed
  // size and the rest to the offset. The result of this first call is dropped because an
  // uncompressed size may really be 0xFFFFFFFF.
  TakeWide(block, &record->uncompressedSize);
  return TakeWide(block, &record->compressedSize) && TakeWide(block, &record->localHeaderOffset);
}

bool ApplyZip64Extra(RecordReader extra, LocalHeader* header) {
  RecordReader block;
  FindExtraBlock(extra, kExtraZip64, &block);
  TakeWide(block, &header->uncompressedSize);
  // A local header has no offset to fill, so values left over in the block are ignored.
  return TakeWide(block, &header->compressedSize);
}

void BuildZip64Extra(RecordWriter& out, const Zip64Fields& fields, uint64_t uncompressedSize,
                     uint64_t compressedSize, uint64_t localHeaderOffset) {
  out.U16(kExtraZip64);
  // The size field does not count the id and itself: two marked values make a block of 20 bytes
  // and a stored size of 16.
  out.U16(fields.BlockSize() - 4);
  // Same order as ApplyZip64Extra takes them; nothing in the block says which values it holds, so
  // the flags must agree with the fields saturated in the record.
  if (fields.uncompressedSize) out.U64(uncompressedSize);
  if (fields.compressedSize) out.U64(compressedSize);
  if (fields.localHeaderOffset) out.U64(localHeaderOffset);
}

}  // namespace zef
