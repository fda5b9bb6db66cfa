#include "zip/directory_index.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zef {
namespace {

struct Named {
  std::string name;
  bool fits;
};

void AddEntry(DirectoryIndex& index, const Named& entry) {
  CentralRecord record;
  record.nameSize = static_cast<uint32_t>(entry.name.size());
  const auto* stored = reinterpret_cast<const unsigned char*>(entry.name.data());
  ASSERT_TRUE(index.Add(record, 0, stored, stored + entry.name.size(), entry.name, entry.fits));
}

struct Lookup {
  std::string name;
  std::optional<size_t> exact;
  std::optional<size_t> folded;
};

const std::vector<Named> kEntries = {
    {"src/Makefile", true},      // 0
    {"src/makefile", true},      // 1: a case twin, found exactly
    {"src/Makefile", true},      // 2: a second of the same name, never found
    {"docs/readme.txt", true},   // 3
    {"hidden/name.txt", false},  // 4: not in the code page, found by no lookup
    {"HIDDEN/NAME.TXT", true},   // 5
    {"", true},                  // 6
};

const std::vector<Lookup> kLookups = {
    {"src/Makefile", 0, 0},
    {"src/makefile", 1, 0},
    {"SRC/MAKEFILE", std::nullopt, 0},
    {"docs/readme.txt", 3, 3},
    {"Docs/Readme.TXT", std::nullopt, 3},
    {"hidden/name.txt", std::nullopt, 5},
    {"HIDDEN/NAME.TXT", 5, 5},
    {"", 6, 6},
    {"src/Makefil", std::nullopt, std::nullopt},
    {"src/Makefile ", std::nullopt, std::nullopt},
};

// The first lookups scan the records and the later ones use the hash
// tables: both give the same answers.
TEST(DirectoryIndexTest, ScansAndTablesFindTheSameFirstEntry) {
  DirectoryIndex index;
  for (const Named& entry : kEntries) AddEntry(index, entry);
  for (int round = 0; round < 2; ++round) {
    for (const Lookup& lookup : kLookups) {
      SCOPED_TRACE(testing::Message() << "round " << round << " '" << lookup.name << "'");
      EXPECT_EQ(index.FindExact(lookup.name), lookup.exact);
      EXPECT_EQ(index.FindFolded(lookup.name), lookup.folded);
    }
    EXPECT_EQ(index.HasTable(false), true);
    EXPECT_EQ(index.HasTable(true), true);
  }
}

TEST(DirectoryIndexTest, ATableIsMadeAfterTheFirstLookupsOfItsKind) {
  DirectoryIndex index;
  for (const Named& entry : kEntries) AddEntry(index, entry);
  for (int i = 0; i < DirectoryIndex::kScannedLookups; ++i) {
    EXPECT_EQ(index.FindExact("docs/readme.txt"), 3u);
  }
  EXPECT_FALSE(index.HasTable(false));
  EXPECT_EQ(index.FindExact("docs/readme.txt"), 3u);
  EXPECT_TRUE(index.HasTable(false));
  EXPECT_FALSE(index.HasTable(true));

  // An entry added later is found: the table is made again.
  AddEntry(index, {"late.txt", true});
  EXPECT_FALSE(index.HasTable(false));
  for (int i = 0; i <= DirectoryIndex::kScannedLookups; ++i) {
    EXPECT_EQ(index.FindExact("late.txt"), kEntries.size());
    EXPECT_EQ(index.FindFolded("LATE.TXT"), kEntries.size());
  }
  EXPECT_TRUE(index.HasTable(false));
  EXPECT_TRUE(index.HasTable(true));

  index.Clear();
  EXPECT_FALSE(index.HasTable(false));
  EXPECT_EQ(index.FindExact("late.txt"), std::nullopt);
}

// Archives opened beside one another share its index from several threads:
// the table is made once, by whichever lookup comes first, and every
// thread's lookups are answered right meanwhile.
TEST(DirectoryIndexTest, ThreadsThatShareTheIndexFindTheirEntries) {
  DirectoryIndex made;
  for (int i = 0; i < 500; ++i) AddEntry(made, {"d/f" + std::to_string(i), true});
  const DirectoryIndex& index = made;
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&index, &wrong, t] {
      for (int i = 0; i < 50; ++i) {
        const size_t wanted = (t * 97 + static_cast<size_t>(i) * 31) % 500;
        const std::string name = "d/f" + std::to_string(wanted);
        if (index.FindExact(name) != wanted) ++wrong[t];
        if (index.FindFolded("D/F" + std::to_string(wanted)) != wanted) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  EXPECT_TRUE(index.HasTable(false));
  EXPECT_TRUE(index.HasTable(true));
}

}  // namespace
}  // namespace zef
