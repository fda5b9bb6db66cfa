// The inflate stream: ISA-L's isal_inflate, which also keeps the CRC of its
// output, when the build has it; zlib's inflate and crc32 otherwise.
#include <zlib.h>

#include <new>

#include "zip/codec.h"
#if ZEF_WITH_ISAL
#include <isa-l/igzip_lib.h>

#include "zip/vector_state.h"
#endif

namespace zef::codec {

#if ZEF_WITH_ISAL

struct InflateStream::State {
  inflate_state isal;
};

const char* InflateLibrary() { return "ISA-L"; }

bool InflateStream::Init() {
  try {
    state_.reset(new State);
  } catch (const std::bad_alloc&) {
    return false;
  }
  isal_inflate_init(&state_->isal);
  // Raw deflate data whose gzip CRC-32 (the ZIP one) is kept in crc; no
  // header or trailer is read.
  state_->isal.crc_flag = ISAL_GZIP_NO_HDR;
  return true;
}

bool InflateStream::Reset() {
  if (!state_) return Init();
  isal_inflate_reset(&state_->isal);
  state_->isal.crc_flag = ISAL_GZIP_NO_HDR;
  return true;
}

int InflateStream::Inflate(const uint8_t*& in, uint32_t& inSize, uint8_t*& out, uint32_t& outSize) {
  if (!state_) return Z_STREAM_ERROR;
  inflate_state& s = state_->isal;
  if (s.block_state == ISAL_BLOCK_FINISH) return Z_STREAM_END;
  s.next_in = const_cast<uint8_t*>(in);
  s.avail_in = inSize;
  s.next_out = out;
  s.avail_out = outSize;
  const int result = isal_inflate(&s);
  ClearUpperVectorState();
  const bool progress = s.avail_in != inSize || s.avail_out != outSize;
  in = s.next_in;
  inSize = s.avail_in;
  out = s.next_out;
  outSize = s.avail_out;
  if (result < 0) return Z_DATA_ERROR;
  if (s.block_state == ISAL_BLOCK_FINISH) return Z_STREAM_END;
  return progress ? Z_OK : Z_BUF_ERROR;
}

uint32_t InflateStream::Crc() const { return state_ ? state_->isal.crc : 0; }

#else

struct InflateStream::State {
  ~State() { inflateEnd(&stream); }
  z_stream stream{};
  uint32_t crc = 0;
  bool ended = false;
};

const char* InflateLibrary() { return "zlib"; }

bool InflateStream::Init() {
  std::unique_ptr<State> state;
  try {
    state.reset(new State);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Raw deflate data: no zlib header or trailer.
  // A failed set-up leaves nothing for inflateEnd to release.
  if (inflateInit2(&state->stream, -MAX_WBITS) != Z_OK) return false;
  state_ = std::move(state);
  return true;
}

bool InflateStream::Reset() {
  if (!state_) return Init();
  if (inflateReset(&state_->stream) != Z_OK) return false;
  state_->crc = 0;
  state_->ended = false;
  return true;
}

int InflateStream::Inflate(const uint8_t*& in, uint32_t& inSize, uint8_t*& out, uint32_t& outSize) {
  if (!state_) return Z_STREAM_ERROR;
  if (state_->ended) return Z_STREAM_END;
  z_stream& s = state_->stream;
  s.next_in = const_cast<uint8_t*>(in);
  s.avail_in = inSize;
  s.next_out = out;
  s.avail_out = outSize;
  const int result = inflate(&s, Z_SYNC_FLUSH);
  const uint32_t produced = outSize - s.avail_out;
  state_->crc = static_cast<uint32_t>(crc32(state_->crc, out, produced));
  in = s.next_in;
  inSize = s.avail_in;
  out = s.next_out;
  outSize = s.avail_out;
  if (result == Z_STREAM_END) state_->ended = true;
  // A dictionary request cannot happen in raw data; anything but progress
  // or the end is damage.
  if (result == Z_NEED_DICT) return Z_DATA_ERROR;
  return result;
}

uint32_t InflateStream::Crc() const { return state_ ? state_->crc : 0; }

#endif

InflateStream::InflateStream() = default;
InflateStream::~InflateStream() = default;

}  // namespace zef::codec
