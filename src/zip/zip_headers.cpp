#include "zip/zip_headers.h"

#include "zip/zip_status.h"

namespace zef {

bool ParseEndRecord(RecordReader in, EndRecord* record) {
  const uint32_t signature = in.U32();
  record->thisDisk = in.U16();
  record->centralDirDisk = in.U16();
  record->entriesHere = in.U16();
  record->entriesTotal = in.U16();
  record->centralDirSize = in.U32();
  record->centralDirOffset = in.U32();
  record->commentSize = in.U16();
  return in.Ok() && signature == EndRecord::kSignature;
}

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

int32_t ParseCentralRecord(RecordReader in, CentralRecord* record) {
  const uint32_t signature = in.U32();
  if (!in.Ok()) return ZIPSTATUS_IO_ERROR;
  if (signature != CentralRecord::kSignature) return ZIPSTATUS_BAD_ARCHIVE;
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
  return in.Ok() ? ZIPSTATUS_OK : ZIPSTATUS_IO_ERROR;
}

void BuildCentralRecord(RecordWriter& out, const CentralRecord& record) {
  out.U32(CentralRecord::kSignature);
  out.U16(record.versionMadeBy);
  out.U16(record.versionNeeded);
  out.U16(record.flags);
  out.U16(record.method);
  out.U32(record.dosDateTime);
  out.U32(record.crc32);
  out.U32(record.compressedSize);
  out.U32(record.uncompressedSize);
  out.U16(record.nameSize);
  out.U16(record.extraSize);
  out.U16(record.commentSize);
  out.U16(record.diskNumberStart);
  out.U16(record.internalAttributes);
  out.U32(record.externalAttributes);
  out.U32(record.localHeaderOffset);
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
  BuildLocalCrcAndSizes(out, header);
  out.U16(header.nameSize);
  out.U16(header.extraSize);
}

void BuildLocalCrcAndSizes(RecordWriter& out, const LocalHeader& header) {
  out.U32(header.crc32);
  out.U32(header.compressedSize);
  out.U32(header.uncompressedSize);
}

}  // namespace zef
