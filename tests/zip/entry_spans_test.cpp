// Entries that share bytes: the span arithmetic, then UnzipArchive on the
// archives that do it (many records at one header, a header inside another
// entry's data, data running into the directory), which are refused at
// open, and the cases only the local header shows.
#include "zip/entry_spans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zip/zip_test_util.h"

namespace zef::test {
namespace {

TEST(EntrySpansTest, NeighboursDecideAfterSorting) {
  const struct {
    const char* label;
    std::vector<EntrySpan> spans;
    uint64_t directoryStart;
    bool apart;
  } cases[] = {
      {"none", {}, 0, true},
      {"touching, out of order", {{40, 100}, {0, 40}, {100, 130}}, 130, true},
      {"one byte shared", {{0, 41}, {40, 100}}, 100, false},
      {"the same start", {{0, 40}, {0, 40}}, 100, false},
      {"one inside another", {{0, 100}, {30, 60}}, 100, false},
      {"into the directory", {{0, 40}, {40, 101}}, 100, false},
      {"starting in the directory", {{0, 40}, {120, 150}}, 100, false},
      {"an end that saturated", {SpanOfEntry(10, 5, UINT64_MAX)}, UINT64_MAX - 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<EntrySpan> spans = c.spans;
    EXPECT_EQ(SpansLieApart(spans, c.directoryStart), c.apart);
  }
  EXPECT_EQ(SpanOfEntry(7, 5, 100).end, 7u + 30 + 5 + 100);
  const std::vector<uint64_t> starts = {0, 40, 100};
  EXPECT_EQ(NextEntryStart(starts, 0, 500), 40u);
  EXPECT_EQ(NextEntryStart(starts, 40, 500), 100u);
  EXPECT_EQ(NextEntryStart(starts, 100, 500), 500u);
}

// A record for every name, all pointing at the header of the first.
std::vector<RawEntry> RecordsAtOneHeader(const RawEntry& first, size_t count) {
  std::vector<RawEntry> entries{first};
  for (size_t i = 1; i < count; ++i) {
    RawEntry again = first;
    again.noLocalHeader = true;
    again.localHeaderOffset = 0;
    entries.push_back(again);
  }
  return entries;
}

TEST(EntrySpansTest, ArchivesWhoseEntriesShareBytesAreRefusedAtOpen) {
  const RawEntry zeros = MakeDeflated("zeros", std::string(1 << 16, '\0'));
  RawEntry first = MakeDeflated("first", PatternData(2000, 5));
  RawEntry second = MakeStored("second", "inside the first");
  // The second's header lies 100 bytes into the first's data.
  second.localHeaderOffset = 30 + 5 + 100;
  const struct {
    const char* label;
    std::string zip;
  } cases[] = {
      {"300 records at one header", BuildZip(RecordsAtOneHeader(zeros, 300))},
      {"100,000 records at one 4-byte entry",
       WithZip64End(BuildZip(RecordsAtOneHeader(MakeStored("four", "four"), 100000)), 100000)},
      {"a header inside the data of another",
       [&] {
         // The second entry's record points into the first's data.
         std::vector<RawEntry> entries{first, second};
         entries[1].noLocalHeader = true;
         return BuildZip(entries);
       }()},
      {"the same header under two names, the second out of order",
       [&] {
         std::vector<RawEntry> entries{MakeStored("b", "b"), MakeStored("a", "a")};
         entries[0].localHeaderOffset = 31;  // the header of "a"
         return BuildZip(entries);
       }()},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir / "shared.zip";
    WriteFile(path, c.zip);
    UnzipArchive archive;
    EXPECT_FALSE(archive.Open(path.c_str()));
    EXPECT_TRUE(archive.OverlapRefused());
    EXPECT_FALSE(archive.IsOpen());
  }
  // A compressed size that takes the directory's bytes too.
  std::string zip = BuildZip({MakeStored("a", "aa"), MakeStored("b", "bb")});
  const size_t aRecord = zip.find(std::string("PK\x01\x02", 4));
  const size_t bRecord = zip.find(std::string("PK\x01\x02", 4), aRecord + 4);
  zip.replace(bRecord + 20, 4, Le32(3));  // b's compressed size, one byte too many
  const std::string path = dir / "into-directory.zip";
  WriteFile(path, zip);
  UnzipArchive archive;
  EXPECT_FALSE(archive.Open(path.c_str()));
  EXPECT_TRUE(archive.OverlapRefused());

  // An honest archive opens, and a refused one leaves nothing behind that a
  // later Open would see.
  WriteFile(path, BuildZip({MakeStored("a", "aa"), MakeStored("b", "bb")}));
  EXPECT_TRUE(archive.Open(path.c_str()));
  EXPECT_FALSE(archive.OverlapRefused());
  EXPECT_EQ(ReadAllEntries(archive).size(), 2u);
}

TEST(EntrySpansTest, WhatOnlyTheLocalHeaderShowsFailsThatEntry) {
  // The first entry's local extra field is so long that its data reaches
  // into the second's header; the directory alone cannot tell.
  RawEntry first = MakeStored("first", "0123456789");
  first.localExtra = std::string(4, '\0');
  RawEntry hidden = MakeStored("second", "x");
  std::string zip = BuildZip({first, hidden});
  // Point the second record 2 bytes earlier: inside the first's data.
  const size_t firstRecord = zip.find(std::string("PK\x01\x02", 4));
  const size_t secondRecord = zip.find(std::string("PK\x01\x02", 4), firstRecord + 4);
  const uint32_t secondHeader = static_cast<uint32_t>(LeField(zip, secondRecord + 42, 4));
  zip.replace(secondRecord + 42, 4, Le32(secondHeader - 2));
  // And a name that differs from its record's in one byte.
  RawEntry renamed = MakeStored("name.txt", "data");
  renamed.localName = "nAme.txt";
  const struct {
    const char* label;
    std::string zip;
    std::vector<ZipStatus> openStatuses;
  } cases[] = {
      {"data that reaches into the next header",
       zip,
       {ZipStatus::kBadArchive, ZipStatus::kBadArchive}},
      {"a local name that is not the record's",
       BuildZip({renamed, MakeStored("ok", "ok")}),
       {ZipStatus::kBadArchive, ZipStatus::kOk}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir / "local.zip";
    WriteFile(path, c.zip);
    UnzipArchive archive;
    ASSERT_TRUE(archive.Open(path.c_str()));
    std::vector<ZipStatus> statuses;
    for (const ReadBack& back : ReadAllEntries(archive)) statuses.push_back(back.openStatus);
    EXPECT_EQ(statuses, c.openStatuses);
  }
}

}  // namespace
}  // namespace zef::test
