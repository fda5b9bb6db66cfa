// The records ZipArchive writes for archives whose values fit 32 bits, field
// by field against golden archives the writer made before it knew ZIP64:
// such archives must keep exactly those records. The compressed bytes may
// differ with the codec, so for deflated entries the compressed size, and
// the offsets it moves, are left out. ZEF_WRITE_GOLDEN=1 writes the golden
// files anew (only ever from a writer known to make the old records).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zip/zip_archive.h"

namespace zef::test {
namespace {

// One entry to write, handed to ZipArchive as it stands; method is 0 for stored or 8 for deflate.
struct GoldenEntry {
  std::string name;
  std::string data;
  int method;
  int level;
  // The Unix mode sits in the high 16 bits, as in 0100644u << 16.
  uint32_t externalAttributes;
};

// The same six entries serve both methods, among them an empty one and a directory name. With
// deflate the levels are 6, 9, 1 and 2; ZIP gives bits 1 and 2 of the flags to the deflate option,
// and the flags are compared for both methods.
std::vector<GoldenEntry> GoldenEntries(int method) {
  const int level = method == 0 ? 0 : 6;
  return {
      {"a.txt", "hello golden records\n", method, level, 0100644u << 16},
      {"empty", "", method, level, 0100600u << 16},
      {"dir/", "", method, level, 040755u << 16},
      {"dir/noise.bin", PatternData(70000, 12), method, method == 0 ? 0 : 9, 0100755u << 16},
      {"best", std::string(5000, 'b'), method, method == 0 ? 0 : 1, 0100644u << 16},
      {"fast", std::string(5000, 'f'), method, method == 0 ? 0 : 2, 0100644u << 16},
  };
}

void WriteGolden(const std::string& path, const std::vector<GoldenEntry>& entries) {
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(path.c_str()));
  for (const GoldenEntry& e : entries) {
    ZipNewEntryInfo info;
    // A fixed timestamp, since the time fields and the stored archive's bytes must be equal from
    // one run to the next.
    info.dosDateTime = 0x3C6F6DAF;
    info.externalAttributes = e.externalAttributes;
    ASSERT_EQ(zip.OpenFileInZip(e.name.c_str(), &info, e.method, e.level), ZipStatus::kOk);
    ASSERT_EQ(zip.WriteFileInZip(e.data.data(), static_cast<uint32_t>(e.data.size())),
              ZipStatus::kOk);
    ASSERT_EQ(zip.CloseFileInZip(), ZipStatus::kOk);
  }
  ASSERT_EQ(zip.Close(), ZipStatus::kOk);
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// Every record of the archive as "record/field" = value, read with the
// widths of the classic layout; variable parts as their bytes.
// codecFree leaves out what the compressed size decides.
Fields RecordsOf(const std::string& bytes, bool codecFree) {
  Fields fields;
  auto add = [&](const std::string& key, const std::string& value) {
    fields.emplace_back(key, value);
  };
  auto num = [&](const std::string& key, size_t at, int width) {
    add(key, std::to_string(LeField(bytes, at, width)));
  };
  const size_t end = bytes.size() - 22;
  const char* endNames[] = {"signature", "disk",    "cd disk",   "entries here",
                            "entries",   "cd size", "cd offset", "comment length"};
  const int endWidths[] = {4, 2, 2, 2, 2, 4, 4, 2};
  size_t at = end;
  for (int i = 0; i < 8; ++i) {
    // Field 6, the directory offset, moves with the compressed data. The directory's size does not
    // and stays in.
    if (!(codecFree && i == 6)) num(std::string("end/") + endNames[i], at, endWidths[i]);
    at += static_cast<size_t>(endWidths[i]);
  }
  const uint64_t entries = LeField(bytes, end + 10, 2);
  size_t central = static_cast<size_t>(LeField(bytes, end + 16, 4));
  const char* centralNames[] = {"signature", "made by",     "needed",       "flags",
                                "method",    "time",        "crc",          "csize",
                                "usize",     "name length", "extra length", "comment length",
                                "disk",      "internal",    "external",     "offset"};
  // The widths add up to 46, the fixed part of a central record; the position advances over
  // skipped fields too.
  const int centralWidths[] = {4, 2, 2, 2, 2, 4, 4, 4, 4, 2, 2, 2, 2, 2, 4, 4};
  for (uint64_t n = 0; n < entries; ++n) {
    const std::string prefix = "central " + std::to_string(n) + "/";
    at = central;
    for (int i = 0; i < 16; ++i) {
      if (!(codecFree && (i == 7 || i == 15))) num(prefix + centralNames[i], at, centralWidths[i]);
      at += static_cast<size_t>(centralWidths[i]);
    }
    const size_t nameSize = static_cast<size_t>(LeField(bytes, central + 28, 2));
    const size_t extraSize = static_cast<size_t>(LeField(bytes, central + 30, 2));
    const size_t commentSize = static_cast<size_t>(LeField(bytes, central + 32, 2));
    add(prefix + "name", bytes.substr(central + 46, nameSize));
    add(prefix + "extra", bytes.substr(central + 46 + nameSize, extraSize));

    // Read even when codecFree keeps the offset out of the result, since it leads to the local
    // header.
    const size_t local = static_cast<size_t>(LeField(bytes, central + 42, 4));
    const std::string localPrefix = "local " + std::to_string(n) + "/";
    const char* localNames[] = {"signature", "needed", "flags", "method",      "time",
                                "crc",       "csize",  "usize", "name length", "extra length"};
    const int localWidths[] = {4, 2, 2, 2, 4, 4, 4, 4, 2, 2};
    at = local;
    for (int i = 0; i < 10; ++i) {
      if (!(codecFree && i == 6)) num(localPrefix + localNames[i], at, localWidths[i]);
      at += static_cast<size_t>(localWidths[i]);
    }
    // The local header has its own lengths, which may differ from the central ones, so its extra
    // field is cut out by these.
    const size_t localName = static_cast<size_t>(LeField(bytes, local + 26, 2));
    const size_t localExtra = static_cast<size_t>(LeField(bytes, local + 28, 2));
    add(localPrefix + "name", bytes.substr(local + 30, localName));
    add(localPrefix + "extra", bytes.substr(local + 30 + localName, localExtra));
    // A record with a 5-byte name and no extra field or comment moves this on by 51.
    central += 46 + nameSize + extraSize + commentSize;
  }
  return fields;
}

TEST(ZipRecordsGoldenTest, ArchivesThatFitKeepTheirRecords) {
  const char* sourceDir = std::getenv("ZEF_SOURCE_DIR");
  // The golden files are in the source tree, so the test cannot run without its path.
  ASSERT_NE(sourceDir, nullptr);
  TempDir dir;
  for (const auto& [file, method] : {std::pair<std::string, int>{"stored.zip", 0},
                                     std::pair<std::string, int>{"deflated.zip", 8}}) {
    SCOPED_TRACE(file);
    const std::string golden = std::string(sourceDir) + "/tests/zip/golden/" + file;
    // The comparison below then reads the file just written, so such a run shows only that the
    // writer repeats itself.
    if (std::getenv("ZEF_WRITE_GOLDEN") != nullptr) {
      WriteGolden(golden, GoldenEntries(method));
    }
    const std::string made = dir / file;
    WriteGolden(made, GoldenEntries(method));
    const bool codecFree = method != 0;
    EXPECT_EQ(RecordsOf(ReadFile(made), codecFree), RecordsOf(ReadFile(golden), codecFree));
    // Covers the entry data too, which RecordsOf leaves out.
    if (method == 0) {
      EXPECT_EQ(ReadFile(made), ReadFile(golden)) << "stored: byte for byte";
    }
  }
}

}  // namespace
}  // namespace zef::test
