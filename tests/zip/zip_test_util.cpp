#include "zip/zip_test_util.h"

#include <zlib.h>

#include <stdexcept>

namespace zef::test {

ReadBack ReadCurrentEntry(UnzipArchive& archive, uint32_t pieceSize) {
  ReadBack result;
  char name[256];
  archive.GetCurrentFileInfo(&result.info, name, sizeof name, nullptr, 0, nullptr, 0);
  result.name.assign(name, std::min<size_t>(result.info.nameSize, sizeof name));
  result.openStatus = archive.OpenCurrentFile();
  if (result.openStatus != ZIPSTATUS_OK) return result;
  std::vector<char> piece(pieceSize);
  for (;;) {
    const int32_t n = archive.ReadCurrentFile(piece.data(), pieceSize);
    if (n < 0) {
      result.readStatus = n;
      break;
    }
    if (n == 0) break;
    result.data.append(piece.data(), static_cast<size_t>(n));
  }
  result.remaining = archive.CurrentFileRemaining();
  result.closeStatus = archive.CloseCurrentFile();
  return result;
}

std::vector<ReadBack> ReadAllEntries(UnzipArchive& archive, uint32_t pieceSize) {
  std::vector<ReadBack> entries;
  for (int32_t s = archive.GoToFirstFile(); s == ZIPSTATUS_OK; s = archive.GoToNextFile())
    entries.push_back(ReadCurrentEntry(archive, pieceSize));
  return entries;
}

CommandResult RunPython(const TempDir& dir, const std::string& script) {
  WriteFile(dir / "script.py", script);
  return RunCommand("cd " + ShellQuote(dir.path()) + " && python3 script.py");
}

std::string Le16(uint32_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Le32(uint32_t value) { return Le16(value) + Le16(value >> 16); }

std::string EndRecord(uint32_t entries, uint32_t cdSize, uint32_t cdOffset,
                      const std::string& comment) {
  return std::string("PK\x05\x06", 4) + Le16(0) + Le16(0) + Le16(entries) + Le16(entries) +
         Le32(cdSize) + Le32(cdOffset) + Le16(static_cast<uint32_t>(comment.size())) + comment;
}

std::string BuildArchive(const std::vector<RawEntry>& entries, const std::string& comment) {
  std::string out, central;
  for (const RawEntry& e : entries) {
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t size = static_cast<uint32_t>(e.data.size());
    const uint32_t nameSize = static_cast<uint32_t>(e.name.size());
    out += std::string("PK\x03\x04", 4) + Le16(20) + Le16(e.flags) + Le16(e.method) +
           Le32(e.dosDateTime);
    out += e.zeroLocalSizes ? Le32(0) + Le32(0) + Le32(0)
                            : Le32(e.crc) + Le32(size) + Le32(e.uncompressedSize);
    out += Le16(nameSize) + Le16(0) + e.name + e.data;
    central += std::string("PK\x01\x02", 4) + Le16(0x0314) + Le16(20) + Le16(e.flags) +
               Le16(e.method) + Le32(e.dosDateTime) + Le32(e.crc) + Le32(size) +
               Le32(e.uncompressedSize) + Le16(nameSize) +
               Le16(static_cast<uint32_t>(e.extra.size())) +
               Le16(static_cast<uint32_t>(e.comment.size())) + Le16(0) + Le16(0) + Le32(0) +
               Le32(offset) + e.name + e.extra + e.comment;
  }
  const uint32_t cdOffset = static_cast<uint32_t>(out.size());
  return out + central +
         EndRecord(static_cast<uint32_t>(entries.size()), static_cast<uint32_t>(central.size()),
                   cdOffset, comment);
}

RawEntry MakeStored(const std::string& name, const std::string& data) {
  RawEntry e;
  e.name = name;
  e.data = data;
  e.crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  e.uncompressedSize = static_cast<uint32_t>(data.size());
  return e;
}

RawEntry MakeDeflated(const std::string& name, const std::string& data) {
  RawEntry e = MakeStored(name, data);
  z_stream s{};
  if (deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&s, data.size()) + 16, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(&out[0]);
  s.avail_out = static_cast<uInt>(out.size());
  if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(s.total_out);
  deflateEnd(&s);
  e.data = out;
  e.method = 8;
  return e;
}

std::string PatternData(size_t size, uint32_t seed) {
  std::string data(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // Half text-like, half noise, so deflate has work of both kinds.
    data[i] =
        (i / 4096) % 2 == 0 ? static_cast<char>('a' + (x >> 16) % 7) : static_cast<char>(x >> 24);
  }
  return data;
}

}  // namespace zef::test
