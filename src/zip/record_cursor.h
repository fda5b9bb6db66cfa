// Little-endian cursors over a record held in memory: RecordReader takes
// fields one after the other from a byte range, RecordWriter puts them into
// one. A reader that runs past its end yields zeros and remembers it, so a
// parser reads every field and checks Ok() once; a writer never writes past
// its end either.
#ifndef ZEF_ZIP_RECORD_CURSOR_H
#define ZEF_ZIP_RECORD_CURSOR_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zef {

class RecordReader {
 public:
  RecordReader() = default;
  RecordReader(const void* data, size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}

  uint32_t U8() { return static_cast<uint32_t>(Take(1)); }
  uint32_t U16() { return static_cast<uint32_t>(Take(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
  uint64_t U64() { return Take(8); }
  void Skip(size_t count) { Sub(count); }
  // The next count bytes as a reader of their own; an empty reader, and
  // this one spent, when fewer are left.
  RecordReader Sub(size_t count) {
    if (count > Remaining()) {
      overrun_ = true;
      position_ = size_;
      return RecordReader();
    }
    RecordReader sub(data_ + position_, count);
    position_ += count;
    return sub;
  }

  size_t Remaining() const { return size_ - position_; }
  const unsigned char* Here() const { return data_ + position_; }
  // False once any read asked for bytes beyond the end.
  bool Ok() const { return !overrun_; }

 private:
  uint64_t Take(size_t bytes) {
    if (bytes > Remaining()) {
      overrun_ = true;
      position_ = size_;
      return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= uint64_t{data_[position_ + i]} << (8 * i);
    position_ += bytes;
    return value;
  }

  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  bool overrun_ = false;
};

class RecordWriter {
 public:
  RecordWriter(void* data, size_t size) : data_(static_cast<unsigned char*>(data)), size_(size) {}

  // Values wider than the field keep their low bytes.
  void U16(uint64_t value) { Put(value, 2); }
  void U32(uint64_t value) { Put(value, 4); }
  void U64(uint64_t value) { Put(value, 8); }
  void Bytes(const void* bytes, size_t count) {
    if (count > Remaining()) {
      overrun_ = true;
      return;
    }
    if (count > 0) std::memcpy(data_ + position_, bytes, count);
    position_ += count;
  }

  size_t Written() const { return position_; }
  size_t Remaining() const { return size_ - position_; }
  // False once a field did not fit (it was not written).
  bool Ok() const { return !overrun_; }

 private:
  void Put(uint64_t value, size_t bytes) {
    if (bytes > Remaining()) {
      overrun_ = true;
      return;
    }
    for (size_t i = 0; i < bytes; ++i)
      data_[position_ + i] = static_cast<unsigned char>(value >> (8 * i));
    position_ += bytes;
  }

  unsigned char* data_;
  size_t size_;
  size_t position_ = 0;
  bool overrun_ = false;
};

}  // namespace zef

#endif
