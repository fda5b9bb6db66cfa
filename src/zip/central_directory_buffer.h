// The central records of the closed entries, kept in a chain of fixed-size
// blocks so that growing the directory never copies earlier records.
#ifndef ZEF_ZIP_CENTRAL_DIRECTORY_BUFFER_H
#define ZEF_ZIP_CENTRAL_DIRECTORY_BUFFER_H

#include <cstdint>
#include <memory>

#include "zip/zip_file_io.h"

namespace zef {

class CentralDirectoryBuffer {
 public:
  static constexpr uint32_t kBlockSize = 4080;

  CentralDirectoryBuffer() = default;
  CentralDirectoryBuffer(const CentralDirectoryBuffer&) = delete;
  CentralDirectoryBuffer& operator=(const CentralDirectoryBuffer&) = delete;
  ~CentralDirectoryBuffer() { Clear(); }

  // Appends bytes, continuing into new blocks as needed; false when a block
  // could not be allocated (the bytes already copied stay).
  bool Append(const unsigned char* data, uint32_t size);
  // Writes the blocks in order, one Write per non-empty block; false after
  // the first short write.
  bool WriteTo(ZipFileIO& io) const;
  uint64_t TotalSize() const { return totalSize_; }
  void Clear();

 private:
  struct Block {
    uint32_t used = 0;
    uint32_t free() const { return kBlockSize - used; }
    unsigned char data[kBlockSize];
    std::unique_ptr<Block> next;
  };

  std::unique_ptr<Block> first_;
  Block* last_ = nullptr;
  uint64_t totalSize_ = 0;
};

}  // namespace zef

#endif
