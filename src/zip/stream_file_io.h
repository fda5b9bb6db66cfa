// A ZipFileIO that hands what is written to a function, in order, and can
// never go back: the writer's output to a pipe, a socket or a host's own
// sink. Tell counts the bytes written; a seek succeeds only to where the
// stream already is.
#ifndef ZEF_ZIP_STREAM_FILE_IO_H
#define ZEF_ZIP_STREAM_FILE_IO_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "zip/zip_file_io.h"

namespace zef {

class StreamFileIO : public ZipFileIO {
 public:
  // Answers 0 to go on, anything else to stop.
  using Sink = int (*)(void* context, const void* data, size_t size);
  static constexpr uint32_t kPieceSize = 65536;

  StreamFileIO(Sink sink, void* context);
  ~StreamFileIO() override;

  bool Open(const char* path, uint32_t mode) override;
  uint32_t Read(void* buffer, uint32_t size) override;
  uint32_t Write(const void* buffer, uint32_t size) override;
  uint64_t Tell() override;
  bool Seek(uint64_t offset, int origin) override;
  bool Close() override;

  // True once the sink asked to stop.
  bool Stopped() const { return stopped_; }

 private:
  bool FlushPiece();

  Sink sink_;
  void* context_;
  std::unique_ptr<unsigned char[]> piece_;
  uint32_t pieceUsed_ = 0;
  uint64_t written_ = 0;  // bytes taken, the buffered ones included
  bool stopped_ = false;
};

}  // namespace zef

#endif
