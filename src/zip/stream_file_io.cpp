/*
 * Passes written bytes on to a sink in pieces of kPieceSize, as a file that only moves forward.
 * Write fills the piece and FlushPiece hands it over; a nonzero answer from the sink sets
 * stopped_, after which nothing more is accepted. The destructor does not flush, so the last bytes
 * go out only through Close.
 */
#include "zip/stream_file_io.h"

#include <algorithm>
#include <cstring>

namespace zef {

StreamFileIO::StreamFileIO(Sink sink, void* context)
    : sink_(sink), context_(context), piece_(new unsigned char[kPieceSize]) {}

StreamFileIO::~StreamFileIO() = default;

// The stream is open from the start; there is no path.
bool StreamFileIO::Open(const char*, uint32_t) { return !stopped_; }

uint32_t StreamFileIO::Read(void*, uint32_t) { return 0; }

uint32_t StreamFileIO::Write(const void* buffer, uint32_t size) {
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  uint32_t taken = 0;
  while (taken < size && !stopped_) {
    // A full piece waits until more bytes arrive.
    if (pieceUsed_ == kPieceSize && !FlushPiece()) break;
    const uint32_t copy = std::min(size - taken, kPieceSize - pieceUsed_);
    std::memcpy(piece_.get() + pieceUsed_, in + taken, copy);
    pieceUsed_ += copy;
    taken += copy;
  }
  // Counts bytes taken into the piece, delivered or not.
  written_ += taken;
  return taken;
}

uint64_t StreamFileIO::Tell() { return written_; }

bool StreamFileIO::Seek(uint64_t offset, int origin) {
  switch (origin) {
    case SeekSet:
      return offset == written_;
    case SeekCur:
      return offset == 0;
    default:
      return false;
  }
}

bool StreamFileIO::Close() { return FlushPiece(); }

bool StreamFileIO::FlushPiece() {
  if (stopped_) return false;
  if (pieceUsed_ > 0 && sink_(context_, piece_.get(), pieceUsed_) != 0) stopped_ = true;
  pieceUsed_ = 0;
  return !stopped_;
}

}  // namespace zef
