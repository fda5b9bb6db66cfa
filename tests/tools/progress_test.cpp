// The sizes the progress line shows, and its width.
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

// The line never fills the terminal's last column (no wrap, whatever the
// width), cuts the name before the counts and never splits a UTF-8
// character.
TEST(ProgressTest, TheLineFitsTheTerminal) {
  const std::string name = "docs/caf\xc3\xa9/" + std::string(200, 'n');
  for (int columns = 1; columns <= 120; ++columns) {
    const std::string line = ProgressLine(3, 9, 1536, 5u << 20, name, columns);
    EXPECT_LE(line.size(), static_cast<size_t>(columns > 1 ? columns - 1 : 0)) << columns;
    if (!line.empty()) {
      EXPECT_NE(static_cast<unsigned char>(line.back()), 0xC3) << columns;
    }
  }
  EXPECT_EQ(ProgressLine(3, 9, 1536, 5u << 20, "a.txt", 80), "3/9 files, 1.5 KiB/5.0 MiB  a.txt");
  EXPECT_EQ(ProgressLine(3, 9, 1536, 5u << 20, "a\tb", 80), "3/9 files, 1.5 KiB/5.0 MiB  a^Ib");
  EXPECT_EQ(ProgressLine(3, 9, 1536, 5u << 20, "a.txt", 20), "3/9 files, 1.5 KiB/");
}

}  // namespace
}  // namespace zef::tool
