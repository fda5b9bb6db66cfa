/*
 * Forwards each call to a BufferedFile held in stream_, which stays null until an open succeeds.
 * Without one, reads and writes return 0, Tell gives UINT64_MAX and Seek fails, while Close
 * succeeds.
 */
#include "zip/zip_file_io.h"

#include <cstdio>
#include <string>

#include "platform/native_path.h"
#include "zip/buffered_file.h"

namespace zef {

struct ZipFileIO::Stream {
  BufferedFile file;
};

// Defined here because destroying stream_ needs the complete Stream type.
ZipFileIO::ZipFileIO() = default;
ZipFileIO::~ZipFileIO() = default;

bool ZipFileIO::Open(const char* path, uint32_t mode) {
  if (path == nullptr) return false;
  BufferedFile::Access access;
  // Mode 5 (read, existing) is read-only, 7 is read-write and 10 (write, create) creates;
  // ModeExisting wins over ModeCreate.
  if ((mode & 3) == ModeRead) {
    access = BufferedFile::Access::kRead;
  } else if ((mode & ModeExisting) != 0) {
    access = BufferedFile::Access::kReadWrite;
  } else if ((mode & ModeCreate) != 0) {
    access = BufferedFile::Access::kCreate;
  } else {
    return false;
  }
  std::unique_ptr<Stream> stream(new Stream);
  if (!stream->file.Open(NativePath(path).c_str(), access)) return false;
  // Replaced only after success, so a failed open keeps the earlier stream.
  stream_ = std::move(stream);
  return true;
}

bool ZipFileIO::OpenBeside(const ZipFileIO& other) {
  if (!other.stream_) return false;
  std::unique_ptr<Stream> stream(new Stream);
  if (!stream->file.OpenBeside(other.stream_->file)) return false;
  stream_ = std::move(stream);
  return true;
}

uint32_t ZipFileIO::Read(void* buffer, uint32_t size) {
  if (!stream_) return 0;
  const size_t n = stream_->file.Read(buffer, size);
  // An error turns even a partial count into 0.
  return stream_->file.Bad() ? 0 : static_cast<uint32_t>(n);
}

uint32_t ZipFileIO::Write(const void* buffer, uint32_t size) {
  if (!stream_) return 0;
  const size_t n = stream_->file.Write(buffer, size);
  return stream_->file.Bad() ? 0 : static_cast<uint32_t>(n);
}

uint64_t ZipFileIO::Tell() {
  // Close leaves stream_ set, hence the separate IsOpen test.
  if (!stream_ || !stream_->file.IsOpen()) return UINT64_MAX;
  return stream_->file.Position();
}

bool ZipFileIO::Seek(uint64_t offset, int origin) {
  if (!stream_) return false;
  BufferedFile& file = stream_->file;
  switch (origin) {
    case SeekSet:
      file.SeekTo(offset);
      break;
    case SeekCur:
      // The unsigned sum wraps: from position 10, offset UINT64_MAX gives 9.
      file.SeekTo(file.Position() + offset);
      break;
    case SeekEnd:
      file.SeekFromEnd(offset);
      break;
    default:
      return false;
  }
  file.ClearError();
  return true;
}

bool ZipFileIO::Close() {
  if (!stream_) return true;
  return stream_->file.Close();
}

}  // namespace zef
