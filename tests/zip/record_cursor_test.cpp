// The record cursors and the extra-field walk: fields in order, and running
// past the end yields zeros and a flag instead of reading or writing beyond.
#include "zip/record_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zip/zip_headers.h"

namespace zef {
namespace {

TEST(RecordCursorTest, FieldsComeBackInOrderAndAnOverrunIsRemembered) {
  unsigned char bytes[14];
  RecordWriter out(bytes, sizeof bytes);
  out.U16(0x1234);
  out.U32(0x89ABCDEF);
  out.U64(0x0102030405060708u);
  EXPECT_TRUE(out.Ok());
  EXPECT_EQ(out.Remaining(), 0u);
  out.U16(0xFFFF);  // no room: nothing written
  EXPECT_FALSE(out.Ok());
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[6], 0x08);

  RecordReader in(bytes, sizeof bytes);
  EXPECT_EQ(in.U16(), 0x1234u);
  EXPECT_EQ(in.U32(), 0x89ABCDEFu);
  EXPECT_EQ(in.U64(), 0x0102030405060708u);
  EXPECT_TRUE(in.Ok());
  EXPECT_EQ(in.U32(), 0u);
  EXPECT_FALSE(in.Ok());

  RecordReader shortOne(bytes, 3);
  EXPECT_EQ(shortOne.U32(), 0u);  // three bytes do not make a 32-bit field
  EXPECT_FALSE(shortOne.Ok());
  EXPECT_EQ(shortOne.Remaining(), 0u);

  RecordReader sliced(bytes, sizeof bytes);
  RecordReader part = sliced.Sub(2);
  EXPECT_EQ(part.U16(), 0x1234u);
  EXPECT_EQ(sliced.Sub(100).Remaining(), 0u);
  EXPECT_FALSE(sliced.Ok());
}

std::vector<std::pair<uint32_t, std::string>> Blocks(const std::string& extra) {
  std::vector<std::pair<uint32_t, std::string>> found;
  ForEachExtraBlock(RecordReader(extra.data(), extra.size()), [&](uint32_t id, RecordReader data) {
    found.emplace_back(id,
                       std::string(reinterpret_cast<const char*>(data.Here()), data.Remaining()));
    return true;
  });
  return found;
}

TEST(RecordCursorTest, ExtraBlocksAreWalkedUntilOneClaimsMoreThanIsLeft) {
  const std::string two(
      "\x01\x00\x02\x00"
      "ab"
      "\x75\x70\x00\x00",
      10);
  const std::vector<std::pair<uint32_t, std::string>> expected = {{0x0001, "ab"}, {0x7075, ""}};
  EXPECT_EQ(Blocks(two), expected);
  // A block past the end, and a tail too short for a block header, are not blocks.
  EXPECT_EQ(Blocks(std::string("\x01\x00\x05\x00"
                               "ab",
                               6)),
            (std::vector<std::pair<uint32_t, std::string>>{}));
  EXPECT_EQ(Blocks(two + std::string("\x01\x00", 2)), expected);
}

}  // namespace
}  // namespace zef
