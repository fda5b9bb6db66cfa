// zlib as the reference the codec tests hold the library's codecs against.
#ifndef ZEF_TESTS_ZIP_ZLIB_REFERENCE_H
#define ZEF_TESTS_ZIP_ZLIB_REFERENCE_H

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace zef::test {

using Bytes = std::vector<uint8_t>;

// zlib's raw deflate of data at level with strategy, and its data type
// (the text flag) when it finished.
inline Bytes ZlibDeflate(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY,
                         int* dataType = nullptr) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, strategy), Z_OK);
  Bytes out(deflateBound(&s, static_cast<uLong>(data.size())) + 16);
  s.next_in = const_cast<uint8_t*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  if (dataType != nullptr) *dataType = s.data_type;
  deflateEnd(&s);
  return out;
}

}  // namespace zef::test

#endif
