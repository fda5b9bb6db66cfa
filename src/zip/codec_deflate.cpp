// The two deflate roles: zlib's stream for data of any length, and the
// whole-buffer deflate that libdeflate does in one call when the build has
// it (about twice zlib's speed at the same level and size, three times on
// large mixed data), also for the blocks of a longer entry.
#include <zlib.h>

#include <new>

#include "zip/codec.h"
#if ZEF_WITH_LIBDEFLATE
#include <libdeflate.h>

#include "zip/deflate_block_walk.h"
#endif

namespace zef::codec {

struct DeflateStream::State {
  ~State() {
    if (ready) deflateEnd(&stream);
  }
  z_stream stream{};
  bool ready = false;
  int level = 0;
};

DeflateStream::DeflateStream() = default;
DeflateStream::~DeflateStream() = default;

int DeflateStream::Begin(int level) {
  // Setting a stream up costs some 256 KiB of fresh memory, which for many
  // small entries took longer than compressing them: reset when possible.
  if (state_ && state_->ready && state_->level == level) return deflateReset(&state_->stream);
  End();
  try {
    if (!state_) state_.reset(new State);
  } catch (const std::bad_alloc&) {
    return Z_MEM_ERROR;
  }
  // Raw deflate data: no zlib header or trailer, 32 KiB window.
  const int result =
      deflateInit2(&state_->stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  state_->ready = result == Z_OK;
  state_->level = level;
  return result;
}

namespace {

int Run(z_stream& s, const uint8_t*& in, uint32_t& inSize, uint8_t*& out, uint32_t& outSize,
        int flush) {
  s.next_in = const_cast<uint8_t*>(in);
  s.avail_in = inSize;
  s.next_out = out;
  s.avail_out = outSize;
  const int result = deflate(&s, flush);
  in = s.next_in;
  inSize = s.avail_in;
  out = s.next_out;
  outSize = s.avail_out;
  // The caller's buffers are not kept past this call.
  s.next_in = nullptr;
  s.avail_in = 0;
  return result;
}

}  // namespace

int DeflateStream::Deflate(const uint8_t*& in, uint32_t& inSize, uint8_t*& out, uint32_t& outSize,
                           bool finish) {
  if (!state_ || !state_->ready) return Z_STREAM_ERROR;
  return Run(state_->stream, in, inSize, out, outSize, finish ? Z_FINISH : Z_NO_FLUSH);
}

int DeflateStream::DeflateSync(const uint8_t*& in, uint32_t& inSize, uint8_t*& out,
                               uint32_t& outSize) {
  if (!state_ || !state_->ready) return Z_STREAM_ERROR;
  return Run(state_->stream, in, inSize, out, outSize, Z_SYNC_FLUSH);
}

int DeflateStream::SetDictionary(const uint8_t* data, uint32_t size) {
  if (!state_ || !state_->ready) return Z_STREAM_ERROR;
  return deflateSetDictionary(&state_->stream, data, size);
}

int DeflateStream::DataType() const { return state_ ? state_->stream.data_type : Z_UNKNOWN; }

void DeflateStream::End() {
  if (state_ && state_->ready) {
    deflateEnd(&state_->stream);
    state_->ready = false;
  }
}

#if ZEF_WITH_LIBDEFLATE

namespace {
// An entry this long compresses in one call; a longer one is streamed.
// Input and output together then hold some 2 MiB at most.
constexpr size_t kWholeDeflateLimit = size_t{1} << 20;
constexpr int kLevels = 10;
}  // namespace

struct WholeDeflater::State {
  ~State() {
    for (libdeflate_compressor* c : compressors) libdeflate_free_compressor(c);
  }
  libdeflate_compressor* compressors[kLevels] = {};
};

const char* WholeDeflateLibrary() { return "libdeflate"; }

size_t WholeDeflateLimit() { return kWholeDeflateLimit; }

size_t WholeDeflater::Bound(size_t size) const {
  // Valid for every compressor of the library.
  return libdeflate_deflate_compress_bound(nullptr, size);
}

size_t WholeDeflater::Compress(int level, const void* in, size_t size, void* out, size_t room) {
  if (level < 1 || level >= kLevels) return 0;
  try {
    if (!state_) state_.reset(new State);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  libdeflate_compressor*& compressor = state_->compressors[level];
  // zlib's levels 1 to 9 are libdeflate's of the same number.
  if (compressor == nullptr) compressor = libdeflate_alloc_compressor(level);
  if (compressor == nullptr) return 0;
  return libdeflate_deflate_compress(compressor, in, size, out, room);
}

size_t WholeDeflater::CompressPart(int level, const void* in, size_t size, void* out, size_t room) {
  static_assert(kPartRoom == kOpenEndRoom, "the room an open end takes");
  if (room < kPartRoom) return 0;
  const size_t made = Compress(level, in, size, out, room - kPartRoom);
  if (made == 0) return 0;
  // libdeflate always ends its data with a final block, mid-byte.
  return LeaveDeflateOpen(static_cast<uint8_t*>(out), made, room);
}

#else

struct WholeDeflater::State {};

const char* WholeDeflateLibrary() { return "zlib"; }

size_t WholeDeflateLimit() { return 0; }

// Not called without a whole-buffer codec (the limit is 0); uLong is 32 bits on Windows.
size_t WholeDeflater::Bound(size_t size) const {
  return deflateBound(nullptr, static_cast<uLong>(size));
}

size_t WholeDeflater::Compress(int, const void*, size_t, void*, size_t) { return 0; }

size_t WholeDeflater::CompressPart(int, const void*, size_t, void*, size_t) { return 0; }

#endif

WholeDeflater::WholeDeflater() = default;
WholeDeflater::~WholeDeflater() = default;

}  // namespace zef::codec
