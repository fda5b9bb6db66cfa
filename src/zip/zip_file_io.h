// The file object under the ZIP reader and writer: one buffered stream with
// a single position and a sticky error state that Seek clears.
#ifndef ZEF_ZIP_ZIP_FILE_IO_H
#define ZEF_ZIP_ZIP_FILE_IO_H

#include <cstdint>
#include <memory>

namespace zef {

class ZipFileIO {
 public:
  enum : uint32_t { ModeRead = 1, ModeWrite = 2, ModeExisting = 4, ModeCreate = 8 };
  enum : int { SeekSet = 0, SeekCur = 1, SeekEnd = 2 };

  ZipFileIO();
  ZipFileIO(const ZipFileIO&) = delete;
  ZipFileIO& operator=(const ZipFileIO&) = delete;
  virtual ~ZipFileIO();

  virtual bool Open(const char* path, uint32_t mode);
  // For reading the file other has open, through a handle and a position
  // of its own (another thread may read through each).
  bool OpenBeside(const ZipFileIO& other);
  virtual uint32_t Read(void* buffer, uint32_t size);
  virtual uint32_t Write(const void* buffer, uint32_t size);
  // Positions are 64 bits wide: archives may be of any size the file
  // system holds.
  virtual uint64_t Tell();
  // False on failure: for Seek an unknown origin, for Close buffered bytes
  // that could not be written out.
  virtual bool Seek(uint64_t offset, int origin);
  virtual bool Close();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace zef

#endif
