// Hand-built ZIP files, byte by byte, also hostile ones: the one archive
// builder of the tests.
#ifndef ZEF_TESTS_SUPPORT_ZIP_BUILDER_H
#define ZEF_TESTS_SUPPORT_ZIP_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zef::test {

// 2010-03-05 14:07:10 as a DOS date/time.
constexpr uint32_t kSampleDosTime =
    (30u << 25) | (3u << 21) | (5u << 16) | (14u << 11) | (7u << 5) | 5u;

// One entry of a hand-built archive. By default the local header and the
// central record agree and describe data exactly; the overrides break that.
struct RawEntry {
  std::string name;
  std::string data;  // the uncompressed contents
  bool deflate = false;
  uint16_t flags = 0;
  uint32_t dosDateTime = kSampleDosTime;
  uint32_t externalAttributes = 0100644u << 16;
  std::string extra;                         // central record only
  std::string comment;                       // central record only
  bool zeroLocalSizes = false;               // local CRC and sizes 0 (as with a data descriptor)
  std::optional<uint16_t> method;            // written instead of 0 or 8
  std::optional<uint32_t> crc32;             // declared CRC
  std::optional<uint32_t> uncompressedSize;  // declared size
  std::optional<std::string> payload;        // the bytes stored as entry data
  // Where the central record says the local header is, instead of at the
  // entry's own; with noLocalHeader the entry has no header or data of its
  // own (its record points at another entry's).
  std::optional<uint32_t> localHeaderOffset;
  bool noLocalHeader = false;
  std::optional<std::string> localName;  // written in the local header instead of name
  std::string localExtra;                // local header only
};

// An entry of the contents, stored or deflated, with Unix mode bits.
RawEntry MakeStored(const std::string& name, const std::string& data = "", uint32_t mode = 0100644);
RawEntry MakeDeflated(const std::string& name, const std::string& data, uint32_t mode = 0100644);

// A ZIP file of the entries: local headers with data, central directory,
// end record with comment. prefix goes in front of the first local header
// (offsets are not adjusted, as with a self-extractor stub).
std::string BuildZip(const std::vector<RawEntry>& entries, const std::string& prefix = "",
                     const std::string& comment = "");

// How BuildZip64 writes an archive: every size and offset in ZIP64 fields
// (the 32-bit fields 0xFFFFFFFF), a ZIP64 end record and its locator, the
// classic end record's fields saturated; the overrides make it lie.
struct Zip64Layout {
  bool localBlock = true;           // local headers: ZIP64 block with both sizes
  bool centralBlock = true;         // central records: ZIP64 block with both sizes and the offset
  bool saturateClassicEnd = true;   // the end record's counts, size and offset 0xFFFF...
  std::optional<uint64_t> entries;  // declared by the ZIP64 end record
  std::optional<uint64_t> centralDirSize;    // declared by the ZIP64 end record
  std::optional<uint64_t> centralDirOffset;  // declared by the ZIP64 end record
  std::optional<uint64_t> endRecordSize;     // the ZIP64 end record's own size field
  std::optional<uint64_t> locatorOffset;     // where the locator says the ZIP64 end record is
  uint32_t locatorDisk = 0;
  uint32_t diskCount = 1;
  std::optional<uint64_t> centralCompressedSize;  // in the central ZIP64 block
  std::optional<uint64_t> centralUncompressedSize;
  std::optional<uint64_t> centralOffset;
  std::optional<uint64_t> localCompressedSize;  // in the local ZIP64 block
  std::optional<uint64_t> localUncompressedSize;
  size_t centralBlockSize = 24;  // bytes of the central ZIP64 block kept
};
std::string BuildZip64(const std::vector<RawEntry>& entries, const Zip64Layout& layout = {},
                       const std::string& prefix = "");
std::string Le64(uint64_t value);
// A BuildZip archive (without comment) with a ZIP64 end record and locator
// in place of its end record, which then says entries: for more entries
// than 16 bits count.
std::string WithZip64End(const std::string& zip, uint64_t entries);

std::string EndRecordBytes(uint32_t entries, uint32_t cdSize, uint32_t cdOffset,
                           const std::string& comment = "");

// Little-endian fields.
std::string Le16(uint32_t value);
std::string Le32(uint32_t value);
// The width-byte field at bytes[at] (width 1 to 8).
uint64_t LeField(const std::string& bytes, size_t at, int width);

// Raw deflate data of text (no zlib header).
std::string RawDeflate(const std::string& text);
// The same without the final block: all of text comes out, but the stream
// never ends.
std::string RawDeflateWithoutEnd(const std::string& text);

// A deflated entry whose records say one byte, with the CRC of one zero
// byte, and whose stream inflates to inflated zero bytes: sizes that lie.
RawEntry MakeOneByteBomb(const std::string& name, size_t inflated);
// A deflated entry of size zero bytes (size a multiple of 1 MiB, below
// 4 GiB), built without inflating anything that large: one flushed piece
// of 1 MiB repeated, its CRC-32 combined.
RawEntry MakeZeros(const std::string& name, uint32_t size);
uint32_t Crc32(const std::string& data);

// size bytes, half text-like and half noise, so deflate has work of both kinds.
std::string PatternData(size_t size, uint32_t seed);

}  // namespace zef::test

#endif
