#include "zip/buffered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace zef {

BufferedFile::~BufferedFile() { Close(); }

bool BufferedFile::Open(const char* nativePath, Access access) {
  Close();
  ClearError();
  int flags = O_CLOEXEC;
  switch (access) {
    case Access::kRead:
      flags |= O_RDONLY;
      break;
    case Access::kReadWrite:
      flags |= O_RDWR;
      break;
    case Access::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
  }
  buffer_.reset(new (std::nothrow) unsigned char[kBufferSize]);
  if (!buffer_) return false;
  int fd;
  do {
    fd = ::open(nativePath, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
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
  if (fd_ < 0) return true;
  bool ok = FlushWrites();
  if (::close(fd_) != 0 && errno != EINTR) ok = false;
  fd_ = -1;
  if (!ok) SetBad();
  return ok;
}

bool BufferedFile::FlushWrites() {
  if (mode_ != Mode::kWriting) return true;
  size_t done = 0;
  bool ok = true;
  while (done < length_) {
    const ssize_t n =
        ::pwrite(fd_, buffer_.get() + done, length_ - done, static_cast<off_t>(base_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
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
  size_t amount = base_ == fillEnd_ ? 2 * fillSize_ : kFirstFillSize;
  amount = std::min(kBufferSize,
                    std::max(amount, (wanted + kFirstFillSize - 1) & ~(kFirstFillSize - 1)));
  ssize_t n;
  do {
    n = ::pread(fd_, buffer_.get(), amount, static_cast<off_t>(base_));
  } while (n < 0 && errno == EINTR);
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
  if (fd_ < 0 || !readable_) {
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
      const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(base_));
      if (n < 0 && errno == EINTR) continue;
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
  if (fd_ < 0 || !writable_) {
    SetBad();
    return 0;
  }
  if (mode_ == Mode::kReading) BecomeIdle();
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    if (mode_ == Mode::kIdle && size - done >= kBufferSize) {
      const ssize_t n = ::pwrite(fd_, in + done, size - done, static_cast<off_t>(base_));
      if (n < 0 && errno == EINTR) continue;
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
  if (fd_ < 0) {
    SetBad();
    return;
  }
  BecomeIdle();
  struct stat info;
  if (::fstat(fd_, &info) != 0) {
    SetBad();
    return;
  }
  SeekTo(static_cast<uint64_t>(info.st_size) + offset);
}

}  // namespace zef
