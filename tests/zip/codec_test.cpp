// The codec roles against zlib as the reference: the same CRC, the same
// inflated bytes however the data is cut, zlib's error codes on damage, and
// zlib's text flag for data compressed elsewhere.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/zip_builder.h"
#include "zip/codec.h"
#include "zip/text_flag.h"
#include "zip/zlib_reference.h"

namespace zef::test {
namespace {

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

uint32_t ZlibCrc(const Bytes& data) {
  return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

struct Inflated {
  Bytes data;
  int last = Z_OK;  // the code that ended the loop
  uint32_t crc = 0;
};

// Feeds the compressed data in pieces of inPiece bytes and takes the output
// in pieces of outPiece bytes, until the stream ends or stops.
Inflated InflateInPieces(const Bytes& compressed, uint32_t inPiece, uint32_t outPiece) {
  codec::InflateStream stream;
  EXPECT_TRUE(stream.Init());
  Inflated result;
  size_t fed = 0;
  const uint8_t* in = compressed.data();
  uint32_t inSize = 0;
  Bytes piece(outPiece);
  for (int guard = 0; guard < 10000000; ++guard) {
    if (inSize == 0 && fed < compressed.size()) {
      in = compressed.data() + fed;
      inSize = static_cast<uint32_t>(std::min<size_t>(inPiece, compressed.size() - fed));
      fed += inSize;
    }
    uint8_t* out = piece.data();
    uint32_t outSize = outPiece;
    result.last = stream.Inflate(in, inSize, out, outSize);
    result.data.insert(result.data.end(), piece.data(), out);
    if (result.last != Z_OK) break;
  }
  result.crc = stream.Crc();
  return result;
}

std::vector<Bytes> SampleData() {
  Bytes text;
  for (int i = 0; i < 4000; ++i) {
    const std::string line = "line " + std::to_string(i * 7919 % 1000) + " of the sample text\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  return {Bytes{},
          Bytes{'x'},
          text,
          ToBytes(PatternData(300000, 3)),
          ToBytes(PatternData(70000, 9)),
          Bytes(200000, 'a')};
}

TEST(Codec, Crc32IsZlibsWholeAndContinued) {
  const Bytes data = ToBytes(PatternData(100000, 5));
  for (size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{63}, size_t{64},
                      size_t{1000}, size_t{4097}, data.size()}) {
    const Bytes part(data.begin(), data.begin() + static_cast<long>(size));
    EXPECT_EQ(codec::Crc32(0, part.data(), part.size()), ZlibCrc(part)) << size;
    const size_t cut = size / 3;
    const uint32_t first = codec::Crc32(0, part.data(), cut);
    EXPECT_EQ(codec::Crc32(first, part.data() + cut, size - cut), ZlibCrc(part)) << size;
  }
}

TEST(Codec, InflateGivesTheBytesAndCrcHoweverTheDataIsCut) {
  const std::vector<std::pair<uint32_t, uint32_t>> pieces = {
      {1, 1}, {7, 8192}, {16384, 8192}, {16384, 131072}, {1 << 20, 1 << 20}, {3, 100000}};
  for (const Bytes& data : SampleData()) {
    for (int level : {1, 6, 9}) {
      const Bytes compressed = ZlibDeflate(data, level);
      for (const auto& [inPiece, outPiece] : pieces) {
        if (data.size() > 100000 && inPiece * outPiece < 64) continue;  // byte by byte: slow
        const Inflated back = InflateInPieces(compressed, inPiece, outPiece);
        EXPECT_EQ(back.last, Z_STREAM_END) << data.size() << " " << inPiece << "/" << outPiece;
        EXPECT_TRUE(back.data == data) << data.size() << " " << inPiece << "/" << outPiece;
        EXPECT_EQ(back.crc, ZlibCrc(data)) << data.size() << " " << inPiece << "/" << outPiece;
      }
    }
  }
}

TEST(Codec, InflateAnswersInZlibsCodes) {
  const Bytes data = ToBytes(PatternData(50000, 4));
  const Bytes compressed = ZlibDeflate(data, 6);

  // Cut data: all input used up, the stream cannot go on.
  const Bytes cut(compressed.begin(),
                  compressed.begin() + static_cast<long>(compressed.size() / 2));
  EXPECT_EQ(InflateInPieces(cut, 4096, 8192).last, Z_BUF_ERROR);
  EXPECT_EQ(InflateInPieces(Bytes{}, 4096, 8192).last, Z_BUF_ERROR);

  // Block type 3 does not exist; a match before the first byte cannot be.
  EXPECT_EQ(InflateInPieces(Bytes{0x07, 0, 0, 0}, 4096, 8192).last, Z_DATA_ERROR);
  // Fixed codes: literal 'a', then length 3 at distance 2 (only 1 byte back).
  EXPECT_EQ(InflateInPieces(Bytes{0x4b, 0x04, 0x42, 0x00}, 4096, 8192).last, Z_DATA_ERROR);

  // After the end: the end again, and trailing bytes are left alone.
  codec::InflateStream stream;
  ASSERT_TRUE(stream.Init());
  Bytes padded = ZlibDeflate(Bytes{'h', 'i'}, 6);
  padded.push_back(0xAB);
  const uint8_t* in = padded.data();
  uint32_t inSize = static_cast<uint32_t>(padded.size());
  Bytes out(16);
  uint8_t* next = out.data();
  uint32_t room = 16;
  EXPECT_EQ(stream.Inflate(in, inSize, next, room), Z_STREAM_END);
  EXPECT_EQ(16 - room, 2u);
  EXPECT_EQ(stream.Inflate(in, inSize, next, room), Z_STREAM_END);

  codec::InflateStream notReady;
  EXPECT_EQ(notReady.Inflate(in, inSize, next, room), Z_STREAM_ERROR);
}

TEST(Codec, WholeDeflateIsRawDeflateNearZlibsSize) {
  codec::WholeDeflater deflater;
  if (codec::WholeDeflateLimit() == 0) {
    EXPECT_EQ(deflater.Compress(6, "abc", 3, nullptr, 0), 0u);
    GTEST_SKIP() << "no whole-buffer codec in this build";
  }
  for (const Bytes& data : SampleData()) {
    for (int level = 1; level <= 9; ++level) {
      Bytes out(deflater.Bound(data.size()));
      const size_t size =
          deflater.Compress(level, data.data(), data.size(), out.data(), out.size());
      ASSERT_GT(size, 0u);
      out.resize(size);
      const Inflated back = InflateInPieces(out, 16384, 65536);
      EXPECT_EQ(back.last, Z_STREAM_END);
      EXPECT_TRUE(back.data == data) << data.size() << " at " << level;
      // Sizes on real data are the benchmark's; here only nothing absurd.
      if (data.size() > 1000) {
        EXPECT_LE(size, ZlibDeflate(data, level).size() * 5 / 4) << data.size() << " at " << level;
      }
    }
  }
  EXPECT_EQ(deflater.Compress(0, "abc", 3, nullptr, 0), 0u) << "levels outside 1-9 are zlib's";
  EXPECT_EQ(deflater.Compress(10, "abc", 3, nullptr, 0), 0u);
}

TEST(Codec, DeflateStreamIsZlibs) {
  const Bytes data = ToBytes(PatternData(100000, 2));
  codec::DeflateStream stream;
  EXPECT_EQ(stream.Begin(42), Z_STREAM_ERROR);
  for (int round = 0; round < 2; ++round) {  // the second Begin resets
    ASSERT_EQ(stream.Begin(6), Z_OK);
    Bytes out(200000);
    const uint8_t* in = data.data();
    uint32_t inSize = static_cast<uint32_t>(data.size());
    uint8_t* next = out.data();
    uint32_t room = static_cast<uint32_t>(out.size());
    EXPECT_EQ(stream.Deflate(in, inSize, next, room, true), Z_STREAM_END);
    out.resize(out.size() - room);
    EXPECT_TRUE(out == ZlibDeflate(data, 6));
  }
}

// A text of size bytes with one byte c at position at (none when at is
// beyond the end).
Bytes TextWith(size_t size, size_t at, uint8_t c) {
  Bytes data = ToBytes(PatternData(size, 11));
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>('a' + (data[i] & 0x0F));
  if (at < size) data[at] = c;
  return data;
}

TEST(Codec, TextFlagIsZlibs) {
  struct Case {
    const char* what;
    Bytes data;
  };
  Bytes highBytes(5000);
  for (size_t i = 0; i < highBytes.size(); ++i) highBytes[i] = static_cast<uint8_t>(128 + i % 128);
  Bytes repeated;  // long matches: zlib's first block covers far more than 16383 bytes
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "the same line again and again\n";
    repeated.insert(repeated.end(), line.begin(), line.end());
  }
  Bytes repeatedLate = repeated;
  repeatedLate[400000] = 1;
  Bytes repeatedEnd = repeated;
  repeatedEnd.back() = 2;
  const std::vector<Case> cases = {
      {"empty", Bytes{}},
      {"one letter", Bytes{'a'}},
      {"a tab alone", Bytes{9}},
      {"bell and backspace only", Bytes{7, 8, 7, 8, 11, 12, 26, 27}},
      {"a zero byte", Bytes{'a', 0, 'b'}},
      {"bytes above 127", highBytes},
      {"text", TextWith(100000, 100000, 0)},
      {"control byte early", TextWith(100000, 50, 3)},
      {"control byte at 16382", TextWith(100000, 16382, 3)},
      {"control byte at 16383", TextWith(100000, 16383, 3)},
      {"control byte at 30000", TextWith(100000, 30000, 3)},
      {"control byte at 90000", TextWith(100000, 90000, 3)},
      {"allowed control byte 27", TextWith(50000, 20000, 27)},
      {"repeated text", repeated},
      {"repeated text, control byte late", repeatedLate},
      {"repeated text, control byte last", repeatedEnd},
      {"noise", ToBytes(PatternData(40000, 1))},
  };
  codec::DeflateStream probe;
  Bytes scratch(16384);
  for (const Case& c : cases) {
    for (int level : {1, 6, 9}) {
      int dataType = Z_UNKNOWN;
      ZlibDeflate(c.data, level, Z_DEFAULT_STRATEGY, &dataType);
      EXPECT_EQ(ZlibWouldFlagText(c.data.data(), c.data.size(), level, probe, scratch.data(),
                                  static_cast<uint32_t>(scratch.size())),
                dataType == Z_TEXT)
          << c.what << " at level " << level;
    }
  }
}

}  // namespace
}  // namespace zef::test
