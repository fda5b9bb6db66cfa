// The pure rules: archive names, entry paths and the listing row.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "extract/archive_name.h"
#include "extract/entry_path.h"
#include "extract/listing_row.h"
#include "paths/code_page_scope.h"
#include "zip/zip_records.h"

namespace zef {
namespace {

// The suffix is matched by case and removed once, then "_kzo/" is added. So "x.ZEF" keeps its
// ending, "a.zef.zef" loses only the last suffix, and ".zef" gives the same folder as an empty
// name.
TEST(ArchiveNameTest, DefaultFolderDropsOnlyAnExactZefSuffix) {
  const struct {
    const char* name;
    const char* folder;
  } cases[] = {
      {"app", "app_kzo/"},
      {"app.zef", "app_kzo/"},
      {"C:\\data\\app.zef", "C:\\data\\app_kzo/"},
      {"x.ZEF", "x.ZEF_kzo/"},
      {"a.zef.zef", "a.zef_kzo/"},
      {".zef", "_kzo/"},
      {"", "_kzo/"},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultExtractionFolder(c.name), c.folder) << c.name;
}

// 300 bytes become 255, and a name of exactly 255 is left whole, which pins the limit from both
// sides.
TEST(ArchiveNameTest, LongNamesAreCutAt255Bytes) {
  EXPECT_EQ(CutArchiveName(std::string(300, 'n').c_str()), std::string(255, 'n'));
  EXPECT_EQ(CutArchiveName(std::string(255, 'n').c_str()), std::string(255, 'n'));
  EXPECT_EQ(CutArchiveName("short"), "short");
}

// A name is refused if it starts with a slash of either kind or a drive letter, or if one of its
// components is "..". The rule does not work out where the path ends up: "a/.." is refused
// although it stays inside. Dots within a longer component, as in "a..b" or "...", are ordinary,
// and "1:x" passes because a digit is not a drive letter.
TEST(EntryPathTest, ContainedNames) {
  const struct {
    const char* name;
    bool contained;
  } cases[] = {
      {"a.txt", true},      {"a/b/c.txt", true},    {"docs/", true},     {"a..b/c..", true},
      {"./a", true},        {"...", true},          {"..", false},       {"../x", false},
      {"a/../../x", false}, {"a/..", false},        {"a\\..\\x", false}, {"..\\x", false},
      {"a/..\\x", false},   {"/etc/passwd", false}, {"\\x", false},      {"C:x", false},
      {"c:/x", false},      {"1:x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsContainedEntryName(c.name), c.contained) << c.name;
}

// The result is the index just past the last separator. In "out/a/b.txt" the last slash is at 5,
// giving 6. "docs/" gives 5, its full length, so the last component is empty.
TEST(EntryPathTest, LastComponentHonoursDoubleByteCharacters) {
  EXPECT_EQ(LastComponentOffset("out/a/b.txt"), 6u);
  EXPECT_EQ(LastComponentOffset("out\\b.txt"), 4u);
  EXPECT_EQ(LastComponentOffset("b.txt"), 0u);
  EXPECT_EQ(LastComponentOffset("docs/"), 5u);
  // 0x95 0x5C is one character of code page 932; its second byte is not '\'.
  const std::string name = "d/\x95\x5C.txt";
  {
    // Read as single bytes, the 0x5C at index 3 counts as a backslash, so the component starts at
    // 4. Under code page 932 below, the last separator is the slash at 1, giving 2.
    test::CodePageScope singleByte(0);
    EXPECT_EQ(LastComponentOffset(name), 4u);
  }
  test::CodePageScope cp(932);
  EXPECT_EQ(LastComponentOffset(name), 2u);
}

// Empty, "." and ".." cannot name a file to be written, whereas three dots are an ordinary name.
TEST(EntryPathTest, UsableFileNames) {
  EXPECT_TRUE(IsUsableFileName("a"));
  EXPECT_TRUE(IsUsableFileName("..."));
  EXPECT_FALSE(IsUsableFileName(""));
  EXPECT_FALSE(IsUsableFileName("."));
  EXPECT_FALSE(IsUsableFileName(".."));
}

// For deflate, bit 2 of the flags gives F whether or not bit 1 is set, and bit 1 alone gives X.
// Bit 0 does not affect the name, and stored entries ignore the flags. All names are six
// characters wide, hence the blank after "Unkn.".
TEST(ListingRowTest, MethodNames) {
  const struct {
    uint32_t method;
    uint32_t flags;
    const char* name;
  } cases[] = {
      {0, 0, "Stored"}, {0, 6, "Stored"}, {8, 0, "Defl:N"},  {8, 1, "Defl:N"}, {8, 2, "Defl:X"},
      {8, 4, "Defl:F"}, {8, 6, "Defl:F"}, {12, 0, "Unkn. "}, {1, 0, "Unkn. "},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(ListingMethodName(c.method, c.flags), c.name) << c.method << "/" << c.flags;
}

// The result is a whole percentage: 250 of 1000 gives 25. An uncompressed size of 0 gives 0,
// whatever the compressed size, instead of a division by zero.
TEST(ListingRowTest, RatioIsCompressedOverUncompressedWithoutWrap) {
  EXPECT_EQ(ListingRatio(10, 10), 100u);
  EXPECT_EQ(ListingRatio(250, 1000), 25u);
  EXPECT_EQ(ListingRatio(0, 0), 0u);
  EXPECT_EQ(ListingRatio(5, 0), 0u);
  // 32-bit arithmetic would wrap the product and print 7.
  EXPECT_EQ(ListingRatio(50000000, 100000000), 50u);
  EXPECT_EQ(ListingRatio(0xFFFFFFFF, 1), 429496729500u);
}

// The text must not be longer than width, because the unsigned subtraction would wrap to a huge
// count.
std::string Padded(const std::string& text, size_t width) {
  return std::string(width - text.size(), ' ') + text;
}

// Months count from 0, so 2 prints as 3, and the year 2010 prints as 10. Time fields and CRC have
// no leading zeros, and the seconds are left out.
TEST(ListingRowTest, RowLayout) {
  ZipEntryInfo info;
  info.uncompressedSize = 1000;
  info.compressedSize = 250;
  info.compressionMethod = 8;
  info.flags = 2;
  info.crc32 = 0xABCD;
  info.dateTime.year = 2010;
  info.dateTime.month = 2;
  info.dateTime.day = 5;
  info.dateTime.hour = 14;
  info.dateTime.minute = 7;
  info.dateTime.second = 10;
  std::ostringstream out;
  // The stream starts with settings that would spoil the row: left alignment, upper-case hex
  // numbers and '*' as fill. The row must come out unaffected, and the flags and fill must be as
  // before afterwards.
  out.setf(std::ios_base::left | std::ios_base::uppercase);
  out.setf(std::ios_base::hex, std::ios_base::basefield);
  out.fill('*');
  const std::ios_base::fmtflags before = out.flags();
  WriteListingRow(out, info, "dir/name.txt");
  EXPECT_EQ(out.str(), Padded("1000", 71) + "  Defl:X " + Padded("250", 71) + " " +
                           Padded("25", 31) + "%%  3-5-10  14:7  abcd  dir/name.txt\n");
  EXPECT_EQ(out.flags(), before);
  EXPECT_EQ(out.fill(), '*');
}

TEST(ListingRowTest, WidestValuesOfTheFormat) {
  const struct {
    // The year field counts from 1980. At its largest, 127, it means 2107, of which the row prints
    // just 7.
    uint32_t dosDateTime;
    const char* when;
  } dates[] = {
      // Every field at its largest: month 15, day 31, hour 31, minute 63.
      {0xFFFFFFFF, "15-31-7  31:63"},
      // A month field of 0 wraps below the first month and prints as 0.
      {0x00000000, "0-0-80  0:0"},
  };
  for (const auto& d : dates) {
    ZipEntryInfo info;
    info.uncompressedSize = 1;
    info.compressedSize = 0xFFFFFFFF;
    info.compressionMethod = 99;
    info.crc32 = 0xFFFFFFFF;
    info.dateTime = ZipDateTimeFromDosDateTime(d.dosDateTime);
    std::ostringstream out;
    WriteListingRow(out, info, std::string(255, 'n'));
    EXPECT_EQ(out.str(), Padded("1", 71) + "  Unkn.  " + Padded("4294967295", 71) + " " +
                             Padded("429496729500", 31) + "%%  " + d.when + "  ffffffff  " +
                             std::string(255, 'n') + "\n")
        << d.when;
  }
}

// 100 times the compressed size can exceed 64 bits, so UINT64_MAX over itself must still give 100
// and not a wrapped value. Where the ratio itself does not fit, the largest 64-bit number is
// printed.
TEST(ListingRowTest, SizesOfZip64Entries) {
  const struct {
    uint64_t uncompressed, compressed;
    const char* ratio;
  } rows[] = {
      {uint64_t{5} << 30, uint64_t{1} << 30, "20"},
      {UINT64_MAX, UINT64_MAX, "100"},
      {UINT64_MAX, 1, "0"},
      {3, UINT64_MAX - 1, "18446744073709551615"},  // too wide: the widest number
      {1, UINT64_MAX, "18446744073709551615"},
  };
  for (const auto& r : rows) {
    ZipEntryInfo info;
    info.uncompressedSize = r.uncompressed;
    info.compressedSize = r.compressed;
    info.dateTime = ZipDateTimeFromDosDateTime(0);
    std::ostringstream out;
    WriteListingRow(out, info, "n");
    EXPECT_EQ(out.str(), Padded(std::to_string(r.uncompressed), 71) + "  Stored " +
                             Padded(std::to_string(r.compressed), 71) + " " + Padded(r.ratio, 31) +
                             "%%  0-0-80  0:0  0  n\n");
  }
}

}  // namespace
}  // namespace zef
