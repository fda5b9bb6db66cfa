/*
 * Assembles ZIP archives in memory as byte strings, so that chosen fields can contradict the data
 * they describe. ValuesOf settles what an entry declares and stores; BuildZip and BuildZip64 then
 * grow the local part and the central directory side by side and join them with the end records.
 * Offsets count from the start of the local part, so a prefix is not included. Compressed data
 * comes from one zlib helper that either finishes the stream or leaves it open, and the special
 * entries are ordinary ones with overrides set.
 */
#include "support/zip_builder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace zef::test {

RawEntry MakeStored(const std::string& name, const std::string& data, uint32_t mode) {
  RawEntry entry;
  entry.name = name;
  entry.data = data;
  // The Unix mode sits in the upper 16 bits: 0100644 becomes 0x81A40000.
  entry.externalAttributes = mode << 16;
  return entry;
}

RawEntry MakeDeflated(const std::string& name, const std::string& data, uint32_t mode) {
  RawEntry entry = MakeStored(name, data, mode);
  entry.deflate = true;
  return entry;
}

// Higher bits are dropped without notice: 0x12345 gives the bytes 45 23. Le32 relies on this for
// its lower half.
std::string Le16(uint32_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Le32(uint32_t value) { return Le16(value) + Le16(value >> 16); }

// 22 bytes before the comment, a length WithZip64End counts on. The entry count is written twice,
// for this disk and in total, and keeps only its low 16 bits: 70000 entries read as 4464.
std::string EndRecordBytes(uint32_t entries, uint32_t cdSize, uint32_t cdOffset,
                           const std::string& comment) {
  return std::string("PK\x05\x06", 4) + Le16(0) + Le16(0) + Le16(entries) + Le16(entries) +
         Le32(cdSize) + Le32(cdOffset) + Le16(static_cast<uint32_t>(comment.size())) + comment;
}

namespace {

// What an entry's records declare and store, overrides applied.
struct EntryValues {
  std::string payload;
  uint32_t method;
  uint32_t crc;
  uint64_t size;
};

// Each override stands alone: a replaced payload leaves the CRC and size computed from data, so
// the records then describe data and not the stored bytes. Without a payload override, method does
// not decide whether data is compressed; only deflate does.
EntryValues ValuesOf(const RawEntry& e) {
  return {e.payload ? *e.payload : (e.deflate ? RawDeflate(e.data) : e.data),
          e.method ? *e.method : (e.deflate ? 8u : 0u), e.crc32 ? *e.crc32 : Crc32(e.data),
          e.uncompressedSize ? *e.uncompressedSize : e.data.size()};
}

}  // namespace

std::string BuildZip(const std::vector<RawEntry>& entries, const std::string& prefix,
                     const std::string& comment) {
  std::string body;
  std::string central;
  for (const RawEntry& e : entries) {
    const auto [payload, method, crc, wideSize] = ValuesOf(e);
    const uint32_t size = static_cast<uint32_t>(wideSize);
    const uint32_t storedSize = static_cast<uint32_t>(payload.size());
    const uint32_t nameSize = static_cast<uint32_t>(e.name.size());
    // Taken before the header is appended, so it is where this entry's own header starts. After a
    // stored entry "a" with three bytes and no extra field, the next offset is 30 + 1 + 3 = 34.
    const uint32_t offset = e.localHeaderOffset.value_or(static_cast<uint32_t>(body.size()));
    // Without a local header body does not grow, so unless localHeaderOffset is set the record
    // points at whatever follows next.
    if (!e.noLocalHeader) {
      const std::string& localName = e.localName.value_or(e.name);
      body += std::string("PK\x03\x04", 4) + Le16(20) + Le16(e.flags) + Le16(method) +
              Le32(e.dosDateTime);
      // Only the local copy is zeroed; the central record below still carries the CRC and sizes.
      body += e.zeroLocalSizes ? Le32(0) + Le32(0) + Le32(0)
                               : Le32(crc) + Le32(storedSize) + Le32(size);
      body += Le16(static_cast<uint32_t>(localName.size())) +
              Le16(static_cast<uint32_t>(e.localExtra.size())) + localName + e.localExtra + payload;
    }
    // The high byte 3 of 0x0314 marks a Unix origin, which tells readers to look for mode bits in
    // the external attributes; the low byte is version 2.0.
    central += std::string("PK\x01\x02", 4) + Le16(0x0314) + Le16(20) + Le16(e.flags) +
               Le16(method) + Le32(e.dosDateTime) + Le32(crc) + Le32(storedSize) + Le32(size) +
               Le16(nameSize) + Le16(static_cast<uint32_t>(e.extra.size())) +
               Le16(static_cast<uint32_t>(e.comment.size())) + Le16(0) + Le16(0) +
               Le32(e.externalAttributes) + Le32(offset) + e.name + e.extra + e.comment;
  }
  return prefix + body + central +
         EndRecordBytes(static_cast<uint32_t>(entries.size()),
                        static_cast<uint32_t>(central.size()), static_cast<uint32_t>(body.size()),
                        comment);
}

// Goes from the last byte down, so the most significant comes first: bytes 34 12 with width 2 give
// 0x1234. The unsigned cast stops bytes from 0x80 up from spreading their sign, and at() throws
// when the field runs past the end.
uint64_t LeField(const std::string& bytes, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
  return value;
}

std::string Le64(uint64_t value) {
  return Le32(static_cast<uint32_t>(value)) + Le32(static_cast<uint32_t>(value >> 32));
}

// Of an entry's overrides, those resolved by ValuesOf apply here, and extra and comment are
// written; localHeaderOffset, noLocalHeader, localName, localExtra and zeroLocalSizes are not
// read.
std::string BuildZip64(const std::vector<RawEntry>& entries, const Zip64Layout& layout,
                       const std::string& prefix) {
  std::string body;
  std::string central;
  for (const RawEntry& e : entries) {
    const auto [payload, method, crc, size] = ValuesOf(e);
    const uint64_t storedSize = payload.size();
    const uint32_t nameSize = static_cast<uint32_t>(e.name.size());
    const uint64_t offset = body.size();

    // ZIP64 blocks put the uncompressed size first, the reverse of the 32-bit fields. With its
    // 4-byte head the block takes 20 bytes, the extra length written below.
    const std::string localBlock = Le16(1) + Le16(16) +
                                   Le64(layout.localUncompressedSize.value_or(size)) +
                                   Le64(layout.localCompressedSize.value_or(storedSize));
    body += std::string("PK\x03\x04", 4) + Le16(45) + Le16(e.flags) + Le16(method) +
            Le32(e.dosDateTime) + Le32(crc);
    if (layout.localBlock) {
      body += Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + Le16(nameSize) + Le16(20) + e.name + localBlock;
    } else {
      body += Le32(static_cast<uint32_t>(storedSize)) + Le32(static_cast<uint32_t>(size)) +
              Le16(nameSize) + Le16(0) + e.name;
    }
    body += payload;

    std::string extra = e.extra;
    std::string fields;
    if (layout.centralBlock) {
      std::string block = Le64(layout.centralUncompressedSize.value_or(size)) +
                          Le64(layout.centralCompressedSize.value_or(storedSize)) +
                          Le64(layout.centralOffset.value_or(offset));
      // The min lets this only shorten the block. A centralBlockSize of 16 drops the offset, while
      // the record's 32-bit offset still says 0xFFFFFFFF and so refers to it.
      block.resize(std::min(block.size(), layout.centralBlockSize));
      extra = Le16(1) + Le16(static_cast<uint32_t>(block.size())) + block + extra;
      fields = Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF);
    } else {
      fields = Le32(static_cast<uint32_t>(storedSize)) + Le32(static_cast<uint32_t>(size));
    }
    central += std::string("PK\x01\x02", 4) + Le16(0x032D) + Le16(45) + Le16(e.flags) +
               Le16(method) + Le32(e.dosDateTime) + Le32(crc) + fields + Le16(nameSize) +
               Le16(static_cast<uint32_t>(extra.size())) +
               Le16(static_cast<uint32_t>(e.comment.size())) + Le16(0) + Le16(0) +
               Le32(e.externalAttributes) +
               Le32(layout.centralBlock ? 0xFFFFFFFF : static_cast<uint32_t>(offset)) + e.name +
               extra + e.comment;
  }
  const uint64_t endRecordPos = body.size() + central.size();
  // The size field leaves out the signature and itself: 56 bytes less 12 is 44.
  const std::string end64 = std::string("PK\x06\x06", 4) + Le64(layout.endRecordSize.value_or(44)) +
                            Le16(0x032D) + Le16(45) + Le32(0) + Le32(0) +
                            Le64(layout.entries.value_or(entries.size())) +
                            Le64(layout.entries.value_or(entries.size())) +
                            Le64(layout.centralDirSize.value_or(central.size())) +
                            Le64(layout.centralDirOffset.value_or(body.size()));
  const std::string locator = std::string("PK\x06\x07", 4) + Le32(layout.locatorDisk) +
                              Le64(layout.locatorOffset.value_or(endRecordPos)) +
                              Le32(layout.diskCount);
  const uint32_t count = static_cast<uint32_t>(entries.size());
  const std::string end = layout.saturateClassicEnd
                              ? EndRecordBytes(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
                              : EndRecordBytes(count, static_cast<uint32_t>(central.size()),
                                               static_cast<uint32_t>(body.size()));
  return prefix + body + central + end64 + locator + end;
}

std::string WithZip64End(const std::string& zip, uint64_t entries) {
  // Holds only for an archive that ends in an end record without a comment; a comment would shift
  // the two fields read below.
  const size_t endAt = zip.size() - 22;
  const uint64_t cdSize = LeField(zip, endAt + 12, 4);
  const uint64_t cdOffset = LeField(zip, endAt + 16, 4);
  const std::string end64 = std::string("PK\x06\x06", 4) + Le64(44) + Le16(45) + Le16(45) +
                            Le32(0) + Le32(0) + Le64(entries) + Le64(entries) + Le64(cdSize) +
                            Le64(cdOffset);
  // The new ZIP64 record takes the place of the old end record, so endAt is also its position.
  const std::string locator = std::string("PK\x06\x07", 4) + Le32(0) + Le64(endAt) + Le32(1);
  return zip.substr(0, endAt) + end64 + locator + EndRecordBytes(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
}

uint32_t Crc32(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

namespace {

std::string RawDeflateFlushed(const std::string& text, int flush) {
  z_stream stream{};
  // Negative window bits ask for raw deflate, without zlib header or checksum, with a 32 KiB
  // window.
  if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // A single deflate call has to take everything, so the buffer is sized for the worst case, with
  // spare room for the marker a sync flush adds.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, flush);
  // Finishing must report the end of the stream; a sync flush leaves it open and reports plain
  // success.
  if (result != (flush == Z_FINISH ? Z_STREAM_END : Z_OK)) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string RawDeflateWithoutEnd(const std::string& text) {
  return RawDeflateFlushed(text, Z_SYNC_FLUSH);
}

RawEntry MakeOneByteBomb(const std::string& name, size_t inflated) {
  // The CRC and size come from this one byte, as only method and payload are overridden.
  RawEntry bomb = MakeStored(name, std::string(1, '\0'));
  bomb.method = 8;
  bomb.payload = RawDeflate(std::string(inflated, '\0'));
  return bomb;
}

RawEntry MakeZeros(const std::string& name, uint32_t size) {
  constexpr uint32_t kPiece = 1u << 20;
  const std::string zeros(kPiece, '\0');
  // Each piece is a stream of its own that ends on a byte (a sync flush)
  // and refers back only into itself, so that the pieces add up.
  const std::string piece = RawDeflateWithoutEnd(zeros);
  const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kPiece);
  RawEntry entry = MakeStored(name);
  entry.method = 8;
  std::string payload;
  uLong crc = 0;
  // A size of 3 MiB takes three pieces, and 0 takes none. Whole pieces keep the payload equal to
  // the declared size, and staying below 4 GiB keeps done from wrapping around.
  for (uint32_t done = 0; done < size; done += kPiece) {
    payload += piece;
    // Gives the CRC of both parts joined from their two CRCs and the second one's length, without
    // reading the zeros again.
    crc = crc32_combine(crc, pieceCrc, kPiece);
  }
  // The length is given because the literal would otherwise end at its zero byte.
  payload += std::string("\x03\x00", 2);  // a last, empty block
  entry.payload = payload;
  entry.crc32 = static_cast<uint32_t>(crc);
  entry.uncompressedSize = size;
  return entry;
}

std::string RawDeflate(const std::string& text) { return RawDeflateFlushed(text, Z_FINISH); }

std::string PatternData(size_t size, uint32_t seed) {
  std::string data(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes on each platform.
    // Blocks of 4096 bytes alternate: bytes 0 to 4095 are letters a to g, 4096 to 8191 noise.
    x = x * 1103515245u + 12345u;
    data[i] =
        (i / 4096) % 2 == 0 ? static_cast<char>('a' + (x >> 16) % 7) : static_cast<char>(x >> 24);
  }
  return data;
}

}  // namespace zef::test
