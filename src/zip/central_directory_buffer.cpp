/*
 * Collects bytes in a linked chain of blocks and later writes them out in the order they came.
 * Append fills the block at last_ and links a new one once that is full; WriteTo leaves the chain
 * unchanged, and Clear empties it for reuse.
 */
#include "zip/central_directory_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zef {

bool CentralDirectoryBuffer::Append(const unsigned char* data, uint32_t size) {
  while (size > 0) {
    if (last_ == nullptr || last_->free() == 0) {
      std::unique_ptr<Block> block;
      try {
        block.reset(new Block);
      } catch (const std::bad_alloc&) {
        return false;
      }
      Block* added = block.get();
      if (last_ == nullptr) {
        first_ = std::move(block);
      } else {
        last_->next = std::move(block);
      }
      last_ = added;
    }
    // A record may span blocks: with 4000 bytes used, 100 more are split into 80 here and 20 in
    // the next block.
    const uint32_t take = std::min(size, last_->free());
    std::memcpy(last_->data + last_->used, data, take);
    last_->used += take;
    totalSize_ += take;
    data += take;
    size -= take;
  }
  return true;
}

bool CentralDirectoryBuffer::WriteTo(ZipFileIO& io) const {
  for (const Block* block = first_.get(); block != nullptr; block = block->next.get()) {
    if (block->used == 0) continue;
    if (io.Write(block->data, block->used) != block->used) return false;
  }
  return true;
}

void CentralDirectoryBuffer::Clear() {
  // Unlinked one by one: a long chain must not be freed by deep recursion.
  std::unique_ptr<Block> block = std::move(first_);
  while (block) block = std::move(block->next);
  last_ = nullptr;
  totalSize_ = 0;
}

}  // namespace zef
