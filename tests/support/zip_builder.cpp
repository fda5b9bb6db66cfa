#include "support/zip_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace zef::test {

RawEntry MakeStored(const std::string& name, const std::string& data, uint32_t mode) {
  RawEntry entry;
  entry.name = name;
  entry.data = data;
  entry.externalAttributes = mode << 16;
  return entry;
}

RawEntry MakeDeflated(const std::string& name, const std::string& data, uint32_t mode) {
  RawEntry entry = MakeStored(name, data, mode);
  entry.deflate = true;
  return entry;
}

std::string Le16(uint32_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Le32(uint32_t value) { return Le16(value) + Le16(value >> 16); }

std::string EndRecordBytes(uint32_t entries, uint32_t cdSize, uint32_t cdOffset,
                           const std::string& comment) {
  return std::string("PK\x05\x06", 4) + Le16(0) + Le16(0) + Le16(entries) + Le16(entries) +
         Le32(cdSize) + Le32(cdOffset) + Le16(static_cast<uint32_t>(comment.size())) + comment;
}

std::string BuildZip(const std::vector<RawEntry>& entries, const std::string& prefix,
                     const std::string& comment) {
  std::string body;
  std::string central;
  for (const RawEntry& e : entries) {
    const std::string payload = e.payload ? *e.payload : (e.deflate ? RawDeflate(e.data) : e.data);
    const uint32_t method = e.method ? *e.method : (e.deflate ? 8u : 0u);
    const uint32_t crc = e.crc32 ? *e.crc32 : Crc32(e.data);
    const uint32_t size =
        e.uncompressedSize ? *e.uncompressedSize : static_cast<uint32_t>(e.data.size());
    const uint32_t storedSize = static_cast<uint32_t>(payload.size());
    const uint32_t nameSize = static_cast<uint32_t>(e.name.size());
    const uint32_t offset = static_cast<uint32_t>(body.size());
    body += std::string("PK\x03\x04", 4) + Le16(20) + Le16(e.flags) + Le16(method) +
            Le32(e.dosDateTime);
    body +=
        e.zeroLocalSizes ? Le32(0) + Le32(0) + Le32(0) : Le32(crc) + Le32(storedSize) + Le32(size);
    body += Le16(nameSize) + Le16(0) + e.name + payload;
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

uint32_t Crc32(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string RawDeflate(const std::string& text) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string PatternData(size_t size, uint32_t seed) {
  std::string data(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    data[i] =
        (i / 4096) % 2 == 0 ? static_cast<char>('a' + (x >> 16) % 7) : static_cast<char>(x >> 24);
  }
  return data;
}

}  // namespace zef::test
