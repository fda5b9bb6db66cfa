// The block walk against zlib's inflate as the reference: on zlib's and
// libdeflate's output of many kinds of data it finds the final block and
// the end exactly where inflate does, the data it leaves open joins with
// more into a stream that inflates to everything, and on cut or damaged
// data it answers without reading past the end.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zip/codec.h"
#include "zip/deflate_block_walk.h"
#include "zip/zlib_reference.h"

namespace zef::test {
namespace {

// Reproducible data of a few kinds: words, noise, long runs, and a mix
// that makes a codec switch between block types.
Bytes Data(int kind, size_t size, uint32_t seed) {
  static const char* const kWords[] = {"block ", "walk ",  "final ", "stored\n", "huffman ",
                                       "0x1f, ", "end;\n", "zef_",   "{\n",      "}\n"};
  Bytes out;
  out.reserve(size + 16);
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  while (out.size() < size) {
    const int pick = kind == 3 ? static_cast<int>(next() >> 29) % 3 : kind;
    if (pick == 0) {
      const char* word = kWords[next() % 10];
      out.insert(out.end(), word, word + std::char_traits<char>::length(word));
    } else if (pick == 1) {
      for (int i = 0; i < 64; ++i) out.push_back(static_cast<uint8_t>(next() >> 24));
    } else {
      out.insert(out.end(), 300 + next() % 3000, static_cast<uint8_t>(next()));
    }
  }
  out.resize(size);
  return out;
}

// Where zlib's inflate finds the final block's header and the end.
struct Reference {
  bool complete = false;
  uint64_t finalHeaderBit = 0;
  uint64_t endBit = 0;
  Bytes data;
};

Reference Inflate(const Bytes& compressed, size_t expected) {
  Reference ref;
  z_stream s{};
  EXPECT_EQ(inflateInit2(&s, -MAX_WBITS), Z_OK);
  ref.data.resize(expected + 1);
  s.next_in = const_cast<uint8_t*>(compressed.data());
  s.avail_in = static_cast<uInt>(compressed.size());
  s.next_out = ref.data.data();
  s.avail_out = static_cast<uInt>(ref.data.size());
  uint64_t boundary = 0;  // the start of the block being read
  for (;;) {
    // Z_BLOCK stops after each block's end, the next header not yet read.
    const int result = inflate(&s, Z_BLOCK);
    const uint64_t position = uint64_t{s.total_in} * 8 - (s.data_type & 7);
    if (result == Z_STREAM_END) {
      ref.complete = true;
      ref.finalHeaderBit = boundary;
      break;
    }
    if (result != Z_OK) break;
    // 128: at a block boundary; 64: the block just read was the final one
    // (the end then, before inflate skips the padding).
    if ((s.data_type & 128) != 0) {
      if ((s.data_type & 64) == 0) {
        boundary = position;
      } else {
        ref.endBit = position;
      }
    }
  }
  ref.data.resize(s.total_out);
  inflateEnd(&s);
  return ref;
}

void ExpectWalkAgrees(const Bytes& compressed, const Bytes& data, const std::string& what) {
  const Reference ref = Inflate(compressed, data.size());
  ASSERT_TRUE(ref.complete) << what;
  ASSERT_TRUE(ref.data == data) << what;
  const DeflateBlocksEnd end = WalkDeflateBlocks(compressed.data(), compressed.size());
  EXPECT_TRUE(end.complete) << what;
  EXPECT_EQ(end.finalHeaderBit, ref.finalHeaderBit) << what;
  EXPECT_EQ(end.endBit, ref.endBit) << what;
}

struct Sample {
  int kind;
  size_t size;
};

const Sample kSamples[] = {{0, 0},       {0, 1},       {1, 1},       {2, 5},
                           {0, 100},     {1, 100},     {3, 1000},    {0, 70000},
                           {1, 70000},   {2, 70000},   {3, 300000},  {3, 1 << 20},
                           {0, 1 << 20}, {1, 1 << 20}, {2, 1 << 20}, {3, (1 << 20) + 777}};

TEST(DeflateBlockWalk, FindsTheEndOfZlibsOutputWhereInflateDoes) {
  uint32_t seed = 1;
  for (const Sample& sample : kSamples) {
    const Bytes data = Data(sample.kind, sample.size, seed++);
    for (int level : {0, 1, 6, 9}) {
      for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
        ExpectWalkAgrees(ZlibDeflate(data, level, strategy), data,
                         "kind " + std::to_string(sample.kind) + " size " +
                             std::to_string(sample.size) + " level " + std::to_string(level) +
                             " strategy " + std::to_string(strategy));
      }
    }
  }
}

TEST(DeflateBlockWalk, FindsTheEndOfTheWholeBufferCodecsOutputWhereInflateDoes) {
  if (codec::WholeDeflateLimit() == 0) GTEST_SKIP() << "no whole-buffer codec in this build";
  codec::WholeDeflater deflater;
  uint32_t seed = 100;
  for (const Sample& sample : kSamples) {
    const Bytes data = Data(sample.kind, sample.size, seed++);
    for (int level = 1; level <= 9; ++level) {
      Bytes out(deflater.Bound(data.size()));
      out.resize(deflater.Compress(level, data.data(), data.size(), out.data(), out.size()));
      ASSERT_FALSE(out.empty());
      ExpectWalkAgrees(out, data,
                       "kind " + std::to_string(sample.kind) + " size " +
                           std::to_string(sample.size) + " level " + std::to_string(level));
    }
  }
}

// Random pieces of data, each compressed alone and left open but the last.
Bytes JoinParts(const Bytes& data, const std::vector<size_t>& cuts, int level, bool wholeCodec) {
  codec::WholeDeflater deflater;
  Bytes joined;
  size_t start = 0;
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const size_t end = i < cuts.size() ? cuts[i] : data.size();
    const Bytes piece(data.begin() + static_cast<long>(start),
                      data.begin() + static_cast<long>(end));
    const bool last = i == cuts.size();
    Bytes out;
    if (wholeCodec) {
      out.resize(deflater.Bound(piece.size()) + codec::WholeDeflater::kPartRoom);
      const size_t made =
          last ? deflater.Compress(level, piece.data(), piece.size(), out.data(), out.size())
               : deflater.CompressPart(level, piece.data(), piece.size(), out.data(), out.size());
      EXPECT_NE(made, 0u);
      out.resize(made);
    } else {
      out = ZlibDeflate(piece, level, Z_DEFAULT_STRATEGY);
      if (!last) {
        const size_t size = out.size();
        out.resize(size + kOpenEndRoom);
        out.resize(LeaveDeflateOpen(out.data(), size, out.size()));
        EXPECT_FALSE(out.empty());
      }
    }
    joined.insert(joined.end(), out.begin(), out.end());
    start = end;
  }
  return joined;
}

TEST(DeflateBlockWalk, PartsLeftOpenJoinIntoOneStreamOfAllTheData) {
  const Bytes data = Data(3, 3 << 20, 7);
  const std::vector<std::vector<size_t>> cutSets = {
      {1}, {1 << 20}, {100, 101, 5000, 70000}, {1 << 20, 2 << 20}, {777, 1 << 21}, {3 << 20}};
  for (bool wholeCodec : {false, true}) {
    if (wholeCodec && codec::WholeDeflateLimit() == 0) continue;
    for (const auto& cuts : cutSets) {
      for (int level : {1, 6, 9}) {
        const Bytes joined = JoinParts(data, cuts, level, wholeCodec);
        const Reference ref = Inflate(joined, data.size());
        EXPECT_TRUE(ref.complete) << wholeCodec << " level " << level << " cuts " << cuts.size();
        EXPECT_TRUE(ref.data == data)
            << wholeCodec << " level " << level << " cuts " << cuts.size();
        EXPECT_EQ((ref.endBit + 7) / 8, joined.size()) << "nothing after the end";
      }
    }
  }
}

TEST(DeflateBlockWalk, CutDataIsNeverComplete) {
  for (int kind = 0; kind < 4; ++kind) {
    const Bytes data = Data(kind, 40000, 20 + kind);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
      const Bytes compressed = ZlibDeflate(data, 6, strategy);
      for (size_t size = 0; size < compressed.size(); ++size) {
        // A copy of just the bytes left, so that a read past them is caught.
        const Bytes cut(compressed.begin(), compressed.begin() + static_cast<long>(size));
        EXPECT_FALSE(WalkDeflateBlocks(cut.data(), cut.size()).complete) << kind << " " << size;
      }
    }
  }
}

TEST(DeflateBlockWalk, DamagedDataIsCompleteOnlyAsInflateSeesIt) {
  const Bytes data = Data(3, 20000, 5);
  const Bytes compressed = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
  uint32_t state = 99;
  for (int trial = 0; trial < 3000; ++trial) {
    Bytes damaged = compressed;
    for (int flips = 0; flips < 1 + trial % 3; ++flips) {
      state = state * 1664525u + 1013904223u;
      damaged[(state >> 8) % damaged.size()] ^= static_cast<uint8_t>(1u << (state >> 29));
    }
    const DeflateBlocksEnd end = WalkDeflateBlocks(damaged.data(), damaged.size());
    // The walk checks less than inflate does (no distance past the start),
    // so it may call complete what inflate refuses, never the reverse.
    const Reference ref = Inflate(damaged, data.size() * 4);
    if (ref.complete) {
      EXPECT_TRUE(end.complete) << trial;
      EXPECT_EQ(end.endBit, ref.endBit) << trial;
    }
  }
  // Noise: any answer, but no read past the end.
  for (uint32_t size = 0; size < 2000; size += 7) {
    Bytes noise(size);
    for (uint8_t& byte : noise) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(state >> 24);
    }
    const DeflateBlocksEnd end = WalkDeflateBlocks(noise.data(), noise.size());
    if (end.complete) {
      EXPECT_LE(end.endBit, uint64_t{size} * 8);
    }
  }
}

TEST(DeflateBlockWalk, LeavingOpenNeedsRoomAndCompleteData) {
  const Bytes data = Data(0, 5000, 3);
  const Bytes compressed = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
  Bytes buffer = compressed;
  buffer.resize(compressed.size() + kOpenEndRoom - 1);
  EXPECT_EQ(LeaveDeflateOpen(buffer.data(), compressed.size(), buffer.size()), 0u);
  EXPECT_TRUE(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(compressed.size())) ==
              compressed);
  buffer.resize(compressed.size() + kOpenEndRoom);
  EXPECT_EQ(LeaveDeflateOpen(buffer.data(), compressed.size() - 1, buffer.size()), 0u);
  const size_t open = LeaveDeflateOpen(buffer.data(), compressed.size(), buffer.size());
  ASSERT_GE(open, compressed.size() + 4);
  ASSERT_LE(open, compressed.size() + kOpenEndRoom);
  // An open end is the sync flush's: an empty stored block, byte aligned.
  EXPECT_EQ(buffer[open - 4], 0x00);
  EXPECT_EQ(buffer[open - 3], 0x00);
  EXPECT_EQ(buffer[open - 2], 0xff);
  EXPECT_EQ(buffer[open - 1], 0xff);
  EXPECT_FALSE(WalkDeflateBlocks(buffer.data(), open).complete);
}

}  // namespace
}  // namespace zef::test
