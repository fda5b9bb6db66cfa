// The sizes the progress line shows.
#include "progress.h"

#include <gtest/gtest.h>

namespace zef::tool {
namespace {

TEST(ProgressTest, FormatsBytesInBinaryUnits) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {5u << 20, "5.0 MiB"},
      {3ull << 30, "3.0 GiB"},
      {2ull << 40, "2.0 TiB"},
      {2048ull << 40, "2048.0 TiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatBytes(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace zef::tool
