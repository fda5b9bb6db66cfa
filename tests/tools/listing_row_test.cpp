// Reading back the rows of the library's listing: the size and the name
// are what zef cat relies on.
#include "listing_row.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

namespace zef::tool {
namespace {

// A row laid out as the library writes it, newline included.
std::string Row(uint64_t size, const char* method, uint64_t compressed, uint32_t ratio,
                const std::string& name) {
  // The doubled "%%" is literal, since a stream does not interpret it. std::setw holds for one
  // output only, but std::hex stays set, hence the std::dec after the CRC.
  std::ostringstream row;
  row << std::setw(71) << size << "  " << std::setw(6) << method << " " << std::setw(71)
      << compressed << " " << std::setw(31) << ratio << "%%"
      << "  " << 3 << "-" << 5 << "-" << 10 << "  " << 14 << ":" << 7 << "  " << std::hex << 0xabcdu
      << std::dec << "  " << name << std::endl;
  return row.str();
}

struct RowCase {
  uint64_t size;
  const char* method;
  std::string name;
};

// The name is all that follows the two spaces behind the CRC, so its own leading or double spaces
// survive. The last case puts "%%", a time and a hex word into the name, which would mislead a
// parser that searched from the end of the row.
TEST(ListingRowTest, ReadsSizeAndNameOfEveryMethod) {
  const RowCase cases[] = {
      {10, "Stored", "a.txt"},
      {0, "Stored", "docs/"},
      {1000, "Defl:N", "dir/sub/file.bin"},
      {4294967295u, "Defl:X", "big"},
      {7, "Defl:F", "name with  two spaces"},
      {12, "Unkn. ", "odd method"},
      {3, "Defl:N", "  leading spaces"},
      {5, "Defl:N", "ratio 5%% in the name  12:30  abcd  x"},
  };
  for (const RowCase& c : cases) {
    ListingRow row;
    ASSERT_TRUE(ParseListingRow(Row(c.size, c.method, c.size / 2, 50, c.name), row)) << c.name;
    EXPECT_EQ(row.size, c.size);
    EXPECT_EQ(row.name, c.name);
  }
}

// Near misses as well as foreign text: a single '%' where the row has two, rows that stop early,
// and a size of 23 digits, more than 64 bits can hold.
TEST(ListingRowTest, RefusesOtherText) {
  const char* const texts[] = {
      "",
      "\n",
      "Length  Method   Size  Ratio   Date    Time   CRC-32     Name \n"
      " ------  ------   ----  -----   ----    ----   ------     ----\n",
      "Code: 13\n",
      "   10  Stored       10  100  3-5-10  14:7  abcd  no percent sign\n",
      "   10  Stored       10  100%%  3-5-10  14:7\n",
      "   10  Stored\n",
      "99999999999999999999999  Stored  1  1%%  3-5-10  14:7  abcd  too long a size\n",
  };
  for (const char* text : texts) {
    ListingRow row;
    EXPECT_FALSE(ParseListingRow(text, row)) << text;
  }
}

TEST(ListingRowTest, RowEndsWithNameAsTheComparisonTakesIt) {
  EXPECT_TRUE(RowEndsWithName("  5  Stored  x  a/Readme.TXT\n", "a/readme.txt"));
  EXPECT_TRUE(RowEndsWithName("  5  Stored  x  a/readme.txt", "a/readme.txt"));
  // One newline at the end is optional and ignored; a second one counts as text and breaks the
  // match.
  EXPECT_FALSE(RowEndsWithName("  5  Stored  x  a/readme.txt\n\n", "a/readme.txt"));
  EXPECT_FALSE(RowEndsWithName("  5  Stored  x  a/readme.tx\n", "a/readme.txt"));
  // A row shorter than the name must give false, not read before its start.
  EXPECT_FALSE(RowEndsWithName("txt\n", "readme.txt"));
}

TEST(ListingRowTest, NamesCompareAsTheLookupDoes) {
  EXPECT_TRUE(SameEntryName("data/readme.txt", "DATA/README.TXT"));
  EXPECT_TRUE(SameEntryName("a", "a"));
  EXPECT_FALSE(SameEntryName("data/readme.txt", "data\\readme.txt"));
  EXPECT_FALSE(SameEntryName("a", "ab"));
  // Only ASCII letters fold.
  EXPECT_FALSE(SameEntryName("\xe4", "\xc4"));
  // '[' and '{' differ by 0x20, just as 'A' and 'a' do, so folding by that bit without a check for
  // letters would make them equal.
  EXPECT_FALSE(SameEntryName("[", "{"));
}

}  // namespace
}  // namespace zef::tool
