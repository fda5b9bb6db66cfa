#include "zip/deflate_block_walk.h"

#include <cstring>

namespace zef {
namespace {

// Deflate's alphabets (RFC 1951, 3.2.5 and 3.2.7).
constexpr int kMaxCodeBits = 15;
constexpr int kLiteralLengthSymbols = 288;
constexpr int kDistanceSymbols = 32;
constexpr int kEndOfBlock = 256;
constexpr uint8_t kLengthExtraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kDistanceExtraBits[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives its code-length code's lengths.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Bits taken least significant first, as deflate packs them.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // False when fewer than count (at most 32) bits are left.
  bool Need(int count) {
    if (held_ >= count) return true;
    if (size_ - next_ >= 8) {
      // Eight bytes at once, of which those that fit are kept.
      uint64_t word = 0;
      for (int i = 7; i >= 0; --i) word = word << 8 | data_[next_ + static_cast<size_t>(i)];
      bits_ |= word << held_;
      next_ += static_cast<size_t>(63 - held_) / 8;
      held_ |= 56;
      return true;
    }
    while (held_ <= 56 && next_ < size_) {
      bits_ |= uint64_t{data_[next_++]} << held_;
      held_ += 8;
    }
    return held_ >= count;
  }
  uint32_t Peek(int count) const {
    return static_cast<uint32_t>(bits_ & ((uint64_t{1} << count) - 1));
  }
  void Drop(int count) {
    bits_ >>= count;
    held_ -= count;
  }
  bool Take(int count, uint32_t& value) {
    if (!Need(count)) return false;
    value = Peek(count);
    Drop(count);
    return true;
  }
  // Drops the bits up to the next byte boundary.
  void Align() { Drop(held_ % 8); }
  uint64_t Position() const { return uint64_t{next_} * 8 - held_; }
  // Skips whole bytes once aligned; false when they are not there.
  bool SkipBytes(size_t count) {
    const size_t buffered = static_cast<size_t>(held_ / 8);
    if (count <= buffered) {
      if (count > 0) Drop(static_cast<int>(count * 8));
      return true;
    }
    count -= buffered;
    bits_ = 0;
    held_ = 0;
    if (size_ - next_ < count) return false;
    next_ += count;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
  uint64_t bits_ = 0;
  int held_ = 0;
};

// A canonical Huffman code, each symbol followed by a number of extra bits
// that only need skipping here. Codes of up to kFastBits bits are found in
// a table indexed by the next kFastBits bits of the stream, whose entries
// hold the symbol and the bits it takes with its extra bits; the longer
// codes, rare by their nature, are decoded a bit at a time from the counts
// of each length.
class HuffmanTable {
 public:
  // extra[s - extraFrom] is the count of extra bits after symbol s from
  // extraFrom on (symbols past the table's end have none); extra null: none
  // at all. False for an over-subscribed set of lengths. An incomplete set
  // is allowed (deflate allows one code alone, or none for distances in a
  // block without matches), its missing codes invalid.
  bool Build(const uint8_t* lengths, int symbols, const uint8_t* extra = nullptr, int extraFrom = 0,
             int extraCount = 0) {
    extra_ = extra;
    extraFrom_ = extraFrom;
    extraCount_ = extraCount;
    std::memset(counts_, 0, sizeof counts_);
    for (int s = 0; s < symbols; ++s) ++counts_[lengths[s]];
    counts_[0] = 0;
    int left = 1;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
      left = left * 2 - counts_[bits];
      if (left < 0) return false;
    }
    uint16_t offsets[kMaxCodeBits + 2] = {};
    uint32_t next[kMaxCodeBits + 2] = {};
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
      offsets[bits + 1] = static_cast<uint16_t>(offsets[bits] + counts_[bits]);
      next[bits + 1] = (next[bits] + counts_[bits]) << 1;
    }
    std::memset(fast_, 0, sizeof fast_);
    for (int s = 0; s < symbols; ++s) {
      const int bits = lengths[s];
      if (bits == 0) continue;
      sorted_[offsets[bits]++] = static_cast<uint16_t>(s);
      const uint32_t code = next[bits]++;
      if (bits > kFastBits) continue;
      uint32_t reversed = 0;
      for (int i = 0; i < bits; ++i) reversed |= ((code >> i) & 1u) << (bits - 1 - i);
      const uint16_t entry = static_cast<uint16_t>(s | ((bits + ExtraBits(s)) << 9));
      for (uint32_t i = reversed; i < kFastSize; i += uint32_t{1} << bits) fast_[i] = entry;
    }
    return true;
  }

  // The next symbol, its code and extra bits skipped, or -1 for bits that
  // are no code or an end too soon.
  int Decode(BitReader& in) const {
    // A short code may sit at the very end of the data, where fewer bits
    // are left: those past the end read as zeros.
    in.Need(kMaxCodeBits + kMaxExtraBits);
    const uint16_t entry = fast_[in.Peek(kFastBits)];
    const int bits = entry >> 9;
    if (bits != 0) {
      if (!in.Need(bits)) return -1;
      in.Drop(bits);
      return entry & 0x1ff;
    }
    const int symbol = DecodeLong(in);
    if (symbol < 0) return -1;
    const int extra = ExtraBits(symbol);
    if (!in.Need(extra)) return -1;
    in.Drop(extra);
    return symbol;
  }

 private:
  static constexpr int kFastBits = 10;
  static constexpr uint32_t kFastSize = uint32_t{1} << kFastBits;
  static constexpr int kMaxExtraBits = 13;

  int ExtraBits(int symbol) const {
    const int at = symbol - extraFrom_;
    return extra_ != nullptr && at >= 0 && at < extraCount_ ? extra_[at] : 0;
  }

  // Codes of each length are consecutive numbers, read first bit first.
  int DecodeLong(BitReader& in) const {
    const uint32_t window = in.Peek(kMaxCodeBits);
    int code = 0, first = 0, index = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
      code |= static_cast<int>((window >> (bits - 1)) & 1u);
      const int count = counts_[bits];
      if (code - first < count) {
        if (!in.Need(bits)) return -1;
        in.Drop(bits);
        return sorted_[index + code - first];
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

  const uint8_t* extra_ = nullptr;
  int extraFrom_ = 0;
  int extraCount_ = 0;
  uint16_t counts_[kMaxCodeBits + 1];
  uint16_t sorted_[kLiteralLengthSymbols];
  uint16_t fast_[kFastSize];
};

struct Tables {
  HuffmanTable literalLength;
  HuffmanTable distance;
  HuffmanTable codeLength;
};

bool BuildFixed(Tables& tables) {
  uint8_t lengths[kLiteralLengthSymbols];
  std::memset(lengths, 8, 144);
  std::memset(lengths + 144, 9, 112);
  std::memset(lengths + 256, 7, 24);
  std::memset(lengths + 280, 8, 8);
  if (!tables.literalLength.Build(lengths, kLiteralLengthSymbols, kLengthExtraBits, kEndOfBlock + 1,
                                  29))
    return false;
  std::memset(lengths, 5, kDistanceSymbols);
  return tables.distance.Build(lengths, kDistanceSymbols, kDistanceExtraBits, 0, 30);
}

bool BuildDynamic(BitReader& in, Tables& tables) {
  uint32_t literals, distances, codeLengths;
  if (!in.Take(5, literals) || !in.Take(5, distances) || !in.Take(4, codeLengths)) return false;
  literals += 257;
  distances += 1;
  codeLengths += 4;
  if (literals > 286 || distances > 30) return false;
  uint8_t lengths[kLiteralLengthSymbols + kDistanceSymbols] = {};
  for (uint32_t i = 0; i < codeLengths; ++i) {
    uint32_t length;
    if (!in.Take(3, length)) return false;
    lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(length);
  }
  if (!tables.codeLength.Build(lengths, 19)) return false;
  std::memset(lengths, 0, 19);
  const uint32_t total = literals + distances;
  for (uint32_t i = 0; i < total;) {
    const int symbol = tables.codeLength.Decode(in);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint32_t repeat;
    uint8_t value = 0;
    if (symbol == 16) {
      if (i == 0 || !in.Take(2, repeat)) return false;
      value = lengths[i - 1];
      repeat += 3;
    } else if (symbol == 17) {
      if (!in.Take(3, repeat)) return false;
      repeat += 3;
    } else {
      if (!in.Take(7, repeat)) return false;
      repeat += 11;
    }
    if (repeat > total - i) return false;
    std::memset(lengths + i, value, repeat);
    i += repeat;
  }
  if (lengths[kEndOfBlock] == 0) return false;
  return tables.literalLength.Build(lengths, static_cast<int>(literals), kLengthExtraBits,
                                    kEndOfBlock + 1, 29) &&
         tables.distance.Build(lengths + literals, static_cast<int>(distances), kDistanceExtraBits,
                               0, 30);
}

// Reads the symbols of a Huffman-coded block up to its end-of-block code.
bool SkipCodes(BitReader& in, const Tables& tables) {
  for (;;) {
    const int symbol = tables.literalLength.Decode(in);
    if (symbol < 0) return false;
    if (symbol < kEndOfBlock) continue;
    if (symbol == kEndOfBlock) return true;
    // Lengths 286 and 287 (fixed codes only) and distances 30 and 31 do
    // not exist.
    if (symbol - (kEndOfBlock + 1) >= 29) return false;
    const int distance = tables.distance.Decode(in);
    if (distance < 0 || distance >= 30) return false;
  }
}

bool SkipStored(BitReader& in) {
  in.Align();
  uint32_t length, complement;
  if (!in.Take(16, length) || !in.Take(16, complement)) return false;
  if ((length ^ 0xffffu) != complement) return false;
  return in.SkipBytes(length);
}

}  // namespace

DeflateBlocksEnd WalkDeflateBlocks(const uint8_t* data, size_t size) {
  DeflateBlocksEnd end;
  Tables tables;
  BitReader in(data, size);
  for (;;) {
    const uint64_t header = in.Position();
    uint32_t final, type;
    if (!in.Take(1, final) || !in.Take(2, type)) return end;
    bool ok = false;
    if (type == 0) {
      ok = SkipStored(in);
    } else if (type == 1 || type == 2) {
      ok = (type == 1 ? BuildFixed(tables) : BuildDynamic(in, tables)) && SkipCodes(in, tables);
    }
    if (!ok) return end;
    if (final) {
      end.complete = true;
      end.finalHeaderBit = header;
      end.endBit = in.Position();
      return end;
    }
  }
}

size_t LeaveDeflateOpen(uint8_t* data, size_t size, size_t room) {
  const DeflateBlocksEnd end = WalkDeflateBlocks(data, size);
  if (!end.complete || room < (end.endBit + 7) / 8 + kOpenEndRoom) return 0;
  data[end.finalHeaderBit / 8] &= static_cast<uint8_t>(~(1u << (end.finalHeaderBit % 8)));
  // The empty stored block's header (not final, type 0) is three zero bits
  // after the end, then padding to the byte boundary: the bits past the
  // end are cleared and the header and padding take the rest of that byte
  // and, when fewer than three bits were left, all of the next.
  size_t next = static_cast<size_t>(end.endBit / 8);
  const unsigned used = static_cast<unsigned>(end.endBit % 8);
  if (used != 0) {
    data[next] &= static_cast<uint8_t>((1u << used) - 1);
    ++next;
    if (used > 5) data[next++] = 0;
  } else {
    data[next++] = 0;
  }
  data[next++] = 0x00;
  data[next++] = 0x00;
  data[next++] = 0xff;
  data[next++] = 0xff;
  return next;
}

}  // namespace zef
