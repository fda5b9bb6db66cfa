// A file with one read/write position and one buffer. Seeks that land inside
// the buffered bytes (read or not yet written) move a cursor only, and small reads and writes are
// served from memory, so reading a header a byte at a time costs no system
// call per byte. A read after a jump fetches little, and reads that go on
// from there fetch more and more, up to the whole buffer: a reader that
// moves between many small records and data copies no more than it needs.
// Error flags stay set until ClearError.
#ifndef ZEF_ZIP_BUFFERED_FILE_H
#define ZEF_ZIP_BUFFERED_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/native_file.h"

namespace zef {

class BufferedFile {
 public:
  using Access = NativeFileAccess;

  BufferedFile() = default;
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;
  // Writes what is still buffered and closes the file.
  ~BufferedFile();

  // Opens a regular file (kCreate creates or truncates it).
  bool Open(const char* nativePath, Access access);
  // Opens the file other has open, for reading, with a handle and a
  // position of its own: the two may be read from different threads.
  bool OpenBeside(const BufferedFile& other);
  bool IsOpen() const { return file_ != kNoNativeFile; }
  // False when buffered data could not be written or the close failed.
  bool Close();

  // Returns the bytes read; fewer at the end of the file (eof and fail set)
  // or after a read error (bad set).
  size_t Read(void* buffer, size_t size);
  // Returns the bytes accepted; fewer after a write error (bad set).
  size_t Write(const void* buffer, size_t size);

  uint64_t Position() const { return base_ + cursor_; }
  void SeekTo(uint64_t position);
  // Moves to the file's size plus offset.
  void SeekFromEnd(uint64_t offset);

  bool Eof() const { return eof_; }
  bool Fail() const { return fail_; }
  bool Bad() const { return bad_; }
  void ClearError() { eof_ = fail_ = bad_ = false; }

 private:
  enum class Mode { kIdle, kReading, kWriting };
  static constexpr size_t kBufferSize = 65536;
  static constexpr size_t kFirstFillSize = 4096;

  // Closes what is open, clears the error flags and makes the buffer;
  // false when there is no memory for it.
  bool StartAnew();
  // Takes file (kNoNativeFile: false) with an empty buffer.
  bool Adopt(NativeFile file, Access access);
  bool FlushWrites();
  // Fetches at least wanted bytes (as far as the buffer holds them).
  bool FillBuffer(size_t wanted);
  void BecomeIdle();
  void SetBad() { bad_ = fail_ = true; }

  NativeFile file_ = kNoNativeFile;
  bool readable_ = false;
  bool writable_ = false;
  std::unique_ptr<unsigned char[]> buffer_;
  Mode mode_ = Mode::kIdle;
  uint64_t base_ = 0;              // file offset of buffer_[0], or the position when idle
  size_t length_ = 0;              // bytes held in buffer_
  size_t cursor_ = 0;              // position inside buffer_, at most length_
  uint64_t fillEnd_ = UINT64_MAX;  // file offset just after the last fill
  size_t fillSize_ = 0;            // bytes the last fill asked for
  bool eof_ = false;
  bool fail_ = false;
  bool bad_ = false;
};

}  // namespace zef

#endif
