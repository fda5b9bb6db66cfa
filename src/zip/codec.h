// The deflate codecs behind the reader and the writer, in four roles: the
// CRC-32, an inflate stream, a streaming deflate and a whole-buffer deflate.
// Each role takes the fastest library the build was configured with (ISA-L
// for inflate and CRC, libdeflate for whole buffers) and zlib otherwise;
// every result is given in zlib's terms, so callers see one behaviour.
#ifndef ZEF_ZIP_CODEC_H
#define ZEF_ZIP_CODEC_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zef::codec {

// The CRC-32 of ZIP (reflected 0xEDB88320), continued from crc.
uint32_t Crc32(uint32_t crc, const void* data, size_t size);
// The CRC-32 of two runs of bytes one after the other, from the CRC of
// each and the length of the second (below 2 GiB, which zlib's z_off_t
// holds everywhere).
uint32_t Crc32Combine(uint32_t first, uint32_t second, uint32_t secondSize);

// The libraries each role uses, for reports and benchmarks.
const char* InflateLibrary();
const char* WholeDeflateLibrary();

// Raw deflate data (no zlib or gzip wrapper) inflated piece by piece, with
// the CRC-32 of everything it produced. Memory is bounded (about 90 KiB)
// whatever the data.
class InflateStream {
 public:
  InflateStream();
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  ~InflateStream();

  // False when the state cannot be allocated; the stream is then unusable.
  bool Init();
  // Ready for new data, the state kept (Init when there is none).
  bool Reset();
  bool Ready() const { return state_ != nullptr; }
  // Inflates from in into out and advances both. zlib's codes: Z_OK after
  // progress, Z_STREAM_END once the data has ended (again on every later
  // call), Z_BUF_ERROR when nothing could be done (input exhausted or no
  // room), Z_DATA_ERROR for data that is not deflate, Z_STREAM_ERROR when
  // not ready.
  int Inflate(const uint8_t*& in, uint32_t& inSize, uint8_t*& out, uint32_t& outSize);
  // CRC-32 of all bytes produced since Init.
  uint32_t Crc() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// zlib's streaming raw deflate (window bits -15, memory level 8, default
// strategy): the only one that keeps zlib's sizes on data of any length.
// One stream can serve many entries: Begin resets it when the level stays.
class DeflateStream {
 public:
  DeflateStream();
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;
  ~DeflateStream();

  // Ready for new data at level; a zlib code (Z_STREAM_ERROR for a level
  // zlib refuses, Z_MEM_ERROR).
  int Begin(int level);
  // Compresses from in into out, advancing both; finish ends the data.
  // zlib's codes: Z_OK, Z_STREAM_END after finish, or an error.
  int Deflate(const uint8_t*& in, uint32_t& inSize, uint8_t*& out, uint32_t& outSize, bool finish);
  // The same with zlib's sync flush: all of in is compressed and the data so
  // far ends on a byte boundary (an empty stored block), so that another
  // stream can follow it as the rest of the same deflate data.
  int DeflateSync(const uint8_t*& in, uint32_t& inSize, uint8_t*& out, uint32_t& outSize);
  // After Begin: the bytes that precede the data (at most 32 KiB are used),
  // which matches may refer to without being part of the output.
  int SetDictionary(const uint8_t* data, uint32_t size);
  // zlib's data type once the first block was made: Z_TEXT, Z_BINARY or
  // Z_UNKNOWN.
  int DataType() const;
  void End();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Entries of at most this many bytes may be compressed in one call;
// 0 when the build has no whole-buffer codec (streaming is then as fast).
size_t WholeDeflateLimit();

// Compresses a whole buffer in one call. Allocated once and kept: its
// state for a level is made on first use.
class WholeDeflater {
 public:
  WholeDeflater();
  WholeDeflater(const WholeDeflater&) = delete;
  WholeDeflater& operator=(const WholeDeflater&) = delete;
  ~WholeDeflater();

  // The most bytes Compress can produce for size input bytes.
  size_t Bound(size_t size) const;
  // Raw deflate of in at a zlib level 1 to 9 into out (room bytes). The
  // compressed size, or 0 when memory was not available (the caller then
  // streams instead).
  size_t Compress(int level, const void* in, size_t size, void* out, size_t room);
  // The same for data that more deflate data follows as the rest of one
  // stream: instead of ending with a final block, the output ends on a byte
  // boundary after an empty stored block (as zlib's sync flush ends it).
  // Needs Bound(size) + kPartRoom bytes of room.
  size_t CompressPart(int level, const void* in, size_t size, void* out, size_t room);
  static constexpr size_t kPartRoom = 5;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zef::codec

#endif
