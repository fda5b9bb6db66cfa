/*
 * Reads and writes a native file through one 64 KiB buffer that holds either fetched bytes or
 * pending writes, as mode_ tells. The position is base_ + cursor_; a change between reading and
 * writing passes through idle, where base_ alone is the position. Each native read or write is
 * given its offset, so a seek touches no file position of the system's.
 */
#include "zip/buffered_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zef {

BufferedFile::~BufferedFile() { Close(); }

bool BufferedFile::Open(const char* nativePath, Access access) {
  if (!StartAnew()) return false;
  return Adopt(OpenNativeFile(nativePath, access), access);
}

// Bytes that other still holds for writing are not seen here until other flushes them. Passing the
// object itself returns false, since StartAnew has closed it by then.
bool BufferedFile::OpenBeside(const BufferedFile& other) {
  if (!StartAnew() || !other.IsOpen()) return false;
  return Adopt(DuplicateNativeFile(other.file_), Access::kRead);
}

bool BufferedFile::StartAnew() {
  Close();
  // Comes after Close, so that a failed flush of the previous file does not mark the new one bad.
  ClearError();
  try {
    buffer_.reset(new unsigned char[kBufferSize]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool BufferedFile::Adopt(NativeFile file, Access access) {
  if (file == kNoNativeFile) return false;
  file_ = file;
  readable_ = access != Access::kCreate;
  writable_ = access != Access::kRead;
  mode_ = Mode::kIdle;
  base_ = 0;
  length_ = cursor_ = 0;
  fillEnd_ = UINT64_MAX;
  fillSize_ = 0;
  return true;
}

bool BufferedFile::Close() {
  if (file_ == kNoNativeFile) return true;
  bool ok = FlushWrites();
  if (!CloseNativeFile(file_)) ok = false;
  // Let go even after a failure, so a second Close does nothing and returns true.
  file_ = kNoNativeFile;
  if (!ok) SetBad();
  return ok;
}

bool BufferedFile::FlushWrites() {
  if (mode_ != Mode::kWriting) return true;
  size_t done = 0;
  bool ok = true;
  while (done < length_) {
    const int64_t n = WriteNativeFileAt(file_, buffer_.get() + done, length_ - done, base_ + done);
    // Zero counts as a failure too, or the loop would never end.
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Advances by cursor_, not length_: after a seek back all length_ bytes are written, yet the
  // position stays where the seek put it. After a failure the unwritten rest is dropped.
  base_ += cursor_;
  length_ = cursor_ = 0;
  mode_ = Mode::kIdle;
  if (!ok) SetBad();
  return ok;
}

void BufferedFile::BecomeIdle() {
  if (mode_ == Mode::kWriting) {
    FlushWrites();
    return;
  }
  base_ += cursor_;
  length_ = cursor_ = 0;
  mode_ = Mode::kIdle;
}

bool BufferedFile::FillBuffer(size_t wanted) {
  BecomeIdle();
  // A fill starting where the last one ended doubles it: 4096, 8192, up to 65536. After a jump it
  // starts at 4096 again, but wanted is rounded up, so 5000 asks for 8192.
  size_t amount = base_ == fillEnd_ ? 2 * fillSize_ : kFirstFillSize;
  amount = std::min(kBufferSize,
                    std::max(amount, (wanted + kFirstFillSize - 1) & ~(kFirstFillSize - 1)));
  const int64_t n = ReadNativeFileAt(file_, buffer_.get(), amount, base_);
  fillSize_ = amount;
  fillEnd_ = n > 0 ? base_ + static_cast<uint64_t>(n) : UINT64_MAX;
  if (n < 0) {
    SetBad();
    return false;
  }
  if (n == 0) {
    eof_ = fail_ = true;
    return false;
  }
  mode_ = Mode::kReading;
  length_ = static_cast<size_t>(n);
  cursor_ = 0;
  return true;
}

size_t BufferedFile::Read(void* buffer, size_t size) {
  if (file_ == kNoNativeFile || !readable_) {
    SetBad();
    return 0;
  }
  if (mode_ == Mode::kWriting) {
    if (!FlushWrites()) return 0;
  }
  unsigned char* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    if (mode_ == Mode::kReading && cursor_ < length_) {
      const size_t take = std::min(size - done, length_ - cursor_);
      std::memcpy(out + done, buffer_.get() + cursor_, take);
      cursor_ += take;
      done += take;
      continue;
    }
    if (size - done >= kBufferSize) {
      // Large reads go straight to the caller's memory.
      BecomeIdle();
      const int64_t n = ReadNativeFileAt(file_, out + done, size - done, base_);
      if (n < 0) {
        SetBad();
        break;
      }
      if (n == 0) {
        eof_ = fail_ = true;
        break;
      }
      base_ += static_cast<uint64_t>(n);
      done += static_cast<size_t>(n);
      continue;
    }
    if (!FillBuffer(size - done)) break;
  }
  return done;
}

size_t BufferedFile::Write(const void* buffer, size_t size) {
  if (file_ == kNoNativeFile || !writable_) {
    SetBad();
    return 0;
  }
  if (mode_ == Mode::kReading) BecomeIdle();
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    // Goes direct only with nothing pending, which keeps the bytes in order. With 60000 pending, a
    // write of 100000 first fills the buffer with 5536, flushes, then sends 94464 directly.
    if (mode_ == Mode::kIdle && size - done >= kBufferSize) {
      const int64_t n = WriteNativeFileAt(file_, in + done, size - done, base_);
      if (n <= 0) {
        SetBad();
        break;
      }
      base_ += static_cast<uint64_t>(n);
      done += static_cast<size_t>(n);
      continue;
    }
    mode_ = Mode::kWriting;
    const size_t take = std::min(size - done, kBufferSize - cursor_);
    std::memcpy(buffer_.get() + cursor_, in + done, take);
    cursor_ += take;
    length_ = std::max(length_, cursor_);
    done += take;
    if (cursor_ == kBufferSize && !FlushWrites()) break;
  }
  return done;
}

// The end of the buffered bytes counts as inside, so pending writes can go on there without a
// flush.
void BufferedFile::SeekTo(uint64_t position) {
  // A seek back into bytes not yet written (a header patched after its
  // data) stays in memory as well.
  if (mode_ != Mode::kIdle && position >= base_ && position - base_ <= length_) {
    cursor_ = static_cast<size_t>(position - base_);
    return;
  }
  BecomeIdle();
  base_ = position;
}

void BufferedFile::SeekFromEnd(uint64_t offset) {
  if (file_ == kNoNativeFile) {
    SetBad();
    return;
  }
  // Pending writes must reach the file first, or its size would leave them out.
  BecomeIdle();
  uint64_t size = 0;
  if (!NativeFileSize(file_, size)) {
    SetBad();
    return;
  }
  SeekTo(size + offset);
}

}  // namespace zef
