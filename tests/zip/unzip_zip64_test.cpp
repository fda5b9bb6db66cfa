// UnzipArchive on ZIP64 archives: hand-built ones in every form the records
// allow, the ones Python's zipfile and Info-ZIP zip write, and ZIP64 records
// that lie, which must be refused or read only as far as they are true.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zip/zip_test_util.h"

namespace zef::test {
namespace {

// Other tests lean on these values: "stored bytes" is 12 bytes long, and 70000 is the largest true
// size of an entry. Each call builds the same list anew, so an archive built from one call can be
// compared with the next.
std::vector<RawEntry> SampleEntries() {
  return {MakeStored("stored.txt", "stored bytes"),
          MakeDeflated("deflated.bin", PatternData(70000, 3)), MakeStored("empty", "")};
}

// Every entry, name to data; statuses must all be OK.
std::map<std::string, std::string> ReadWhole(const std::string& path) {
  // Entries that share a name would collapse into one map element, so a test that compares the
  // map's size also learns that the names differ.
  UnzipArchive archive;
  EXPECT_TRUE(archive.Open(path.c_str()));
  std::map<std::string, std::string> result;
  for (const ReadBack& entry : ReadAllEntries(archive)) {
    EXPECT_EQ(entry.openStatus, ZipStatus::kOk) << entry.name;
    EXPECT_EQ(entry.readStatus, ZipStatus::kOk) << entry.name;
    EXPECT_EQ(entry.closeStatus, ZipStatus::kOk) << entry.name;
    result[entry.name] = entry.data;
  }
  archive.Close();
  return result;
}

// Gives the entries the same shape as ReadWhole's result, so the two can be compared directly.
// Comments and methods are left out of it.
std::map<std::string, std::string> Expected(const std::vector<RawEntry>& entries) {
  std::map<std::string, std::string> expected;
  for (const RawEntry& e : entries) expected[e.name] = e.data;
  return expected;
}

TEST(UnzipZip64Test, EveryFormOfTheRecordsReadsBack) {
  // The prefix is written before the archive's first byte without being counted in the recorded
  // offsets.
  struct Form {
    const char* label;
    Zip64Layout layout;
    std::string prefix;
  };
  // A default Zip64Layout uses ZIP64 fields everywhere; each of these three layouts switches off
  // one part, so a failure points to that part.
  Zip64Layout localOnly;  // as Python's force_zip64 writes small entries
  localOnly.centralBlock = false;
  Zip64Layout centralOnly;
  centralOnly.localBlock = false;
  // The classic end record of a ZIP64 archive usually holds all-ones values that send the reader
  // to the ZIP64 end record. Here its numbers are usable as they stand, and the result must be the
  // same.
  Zip64Layout realClassicEnd;  // the end record keeps its real values
  realClassicEnd.saturateClassicEnd = false;
  const Form forms[] = {
      {"everything in ZIP64 fields", {}, ""},
      {"local ZIP64 blocks only", localOnly, ""},
      {"central ZIP64 blocks only", centralOnly, ""},
      {"real values in the end record", realClassicEnd, ""},
      // The locator's offset counts from the archive start, so it misses by
      // the stub; the record right before the locator is taken.
      {"bytes before the archive", {}, PatternData(5000, 4)},
  };
  TempDir dir;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.label);
    // One path serves every form. The UnzipArchive of the previous round has gone out of scope by
    // the time the file is written again.
    const std::string path = dir / "zip64.zip";
    WriteFile(path, BuildZip64(SampleEntries(), form.layout, form.prefix));
    EXPECT_EQ(ReadWhole(path), Expected(SampleEntries()));

    UnzipArchive archive;
    ASSERT_TRUE(archive.Open(path.c_str()));
    ZipGlobalInfo global;
    ASSERT_EQ(archive.GetGlobalInfo(&global), ZipStatus::kOk);
    EXPECT_EQ(global.entryCount, 3u);
    // The upper-case name must find "deflated.bin": the lookup ignores case when it is given no
    // other instruction.
    ASSERT_EQ(archive.LocateFile("DEFLATED.BIN"), ZipStatus::kOk);
    ZipEntryInfo info;
    ASSERT_EQ(archive.GetCurrentFileInfo(&info, nullptr, 0, nullptr, 0, nullptr, 0),
              ZipStatus::kOk);
    // Names and data alone would not show a wrongly decoded size field, so both sizes are checked
    // too. RawDeflate on the same input gives the length that the builder stored.
    EXPECT_EQ(info.uncompressedSize, 70000u);
    EXPECT_EQ(info.compressedSize, RawDeflate(PatternData(70000, 3)).size());
  }
}

// A ZIP64 archive whose records lie. openOk: UnzipArchive::Open succeeds;
// then every entry is tried, and the first failing step's status is kept.
struct Lie {
  const char* label;
  Zip64Layout layout;
  bool openOk;
  // Not compared when openOk is false; those rows carry kOk because the field needs some value.
  ZipStatus firstFailure;  // ZipStatus::kOk when every entry reads whole
};

TEST(UnzipZip64Test, LyingRecordsAreRefusedOrReadAsFarAsTheyAreTrue) {
  auto with = [](auto change) {
    Zip64Layout layout;
    change(layout);
    return layout;
  };
  const uint64_t kHuge = uint64_t{1} << 62;
  const Lie lies[] = {
      {"locator past the end of the file", with([&](Zip64Layout& l) { l.locatorOffset = kHuge; }),
       true, ZipStatus::kOk},  // the record before the locator is still found
      {"locator on the wrong disk", with([](Zip64Layout& l) { l.locatorDisk = 1; }), false,
       ZipStatus::kOk},
      {"several disks", with([](Zip64Layout& l) { l.diskCount = 2; }), false, ZipStatus::kOk},
      {"ZIP64 end record larger than the room before the locator",
       with([&](Zip64Layout& l) { l.endRecordSize = kHuge; }), false, ZipStatus::kOk},
      {"directory offset plus size wraps",
       with([](Zip64Layout& l) { l.centralDirOffset = UINT64_MAX - 10; }), false, ZipStatus::kOk},
      {"directory larger than the archive", with([&](Zip64Layout& l) { l.centralDirSize = kHuge; }),
       false, ZipStatus::kOk},
      {"more entries than records", with([&](Zip64Layout& l) { l.entries = kHuge; }), true,
       ZipStatus::kBadArchive},
      {"no entries declared", with([](Zip64Layout& l) { l.entries = 0; }), true, ZipStatus::kOk},
      {"central ZIP64 block without the offset",
       with([](Zip64Layout& l) { l.centralBlockSize = 16; }), true, ZipStatus::kBadArchive},
      {"central ZIP64 block without any value",
       with([](Zip64Layout& l) { l.centralBlockSize = 0; }), true, ZipStatus::kBadArchive},
      {"central and local compressed sizes disagree",
       with([](Zip64Layout& l) { l.localCompressedSize = 5; }), true, ZipStatus::kBadArchive},
      // An entry that would reach into the directory shares bytes with it:
      // the archive is refused as a whole.
      {"local header offset beyond every position",
       with([](Zip64Layout& l) { l.centralOffset = UINT64_MAX; }), false, ZipStatus::kOk},
      {"compressed size beyond the file", with([&](Zip64Layout& l) {
         l.centralCompressedSize = kHuge;
         l.localCompressedSize = kHuge;
       }),
       false, ZipStatus::kOk},
  };
  TempDir dir;
  const std::string path = dir / "lie.zip";
  for (const Lie& lie : lies) {
    SCOPED_TRACE(lie.label);
    WriteFile(path, BuildZip64(SampleEntries(), lie.layout));
    UnzipArchive archive;
    ASSERT_EQ(archive.Open(path.c_str()), lie.openOk);
    if (!lie.openOk) continue;
    ZipGlobalInfo global;
    ASSERT_EQ(archive.GetGlobalInfo(&global), ZipStatus::kOk);
    ZipStatus failure = ZipStatus::kOk;
    ZipStatus status = archive.GoToFirstFile();
    for (uint64_t i = 0; i < global.entryCount && failure == ZipStatus::kOk; ++i) {
      if (status != ZipStatus::kOk) {
        failure = status;
        break;
      }
      const ReadBack back = ReadCurrentEntry(archive);
      for (ZipStatus step : {back.openStatus, back.readStatus, back.closeStatus}) {
        if (failure == ZipStatus::kOk) failure = step;
      }
      EXPECT_LE(back.data.size(), 70000u) << "never more than the true data";
      status = archive.GoToNextFile();
    }
    EXPECT_EQ(failure, lie.firstFailure);
    archive.Close();
  }
}

TEST(UnzipZip64Test, ACountNoDirectoryCanHoldIsCappedAtItsRoom) {
  // One real record (79 bytes with its ZIP64 block), the directory's size
  // and offset true, the count a lie: nothing may be walked or set aside
  // for the entries that are not there.
  for (const uint64_t claimed : {UINT64_MAX, uint64_t{1} << 32, uint64_t{1} << 36}) {
    SCOPED_TRACE(claimed);
    Zip64Layout layout;
    layout.entries = claimed;
    TempDir dir;
    const std::string path = dir / "count.zip";
    WriteFile(path, BuildZip64({MakeStored("a.txt", "hello\n")}, layout));
    UnzipArchive archive;
    ASSERT_TRUE(archive.Open(path.c_str()));
    ZipGlobalInfo global;
    ASSERT_EQ(archive.GetGlobalInfo(&global), ZipStatus::kOk);
    EXPECT_EQ(global.entryCount, 1u);
    EXPECT_EQ(global.claimedEntryCount, claimed);
    EXPECT_EQ(archive.GoToNextFile(), ZipStatus::kEndOfList);
    EXPECT_EQ(archive.GoToIndex(1), ZipStatus::kParamError);
    archive.Close();
    EXPECT_EQ(ReadWhole(path), (std::map<std::string, std::string>{{"a.txt", "hello\n"}}));
  }
  // A true count is kept as it stands.
  TempDir dir;
  const std::string path = dir / "true.zip";
  WriteFile(path, BuildZip64(SampleEntries()));
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(path.c_str()));
  ZipGlobalInfo global;
  ASSERT_EQ(archive.GetGlobalInfo(&global), ZipStatus::kOk);
  EXPECT_EQ(global.entryCount, 3u);
  EXPECT_EQ(global.claimedEntryCount, 3u);
}

TEST(UnzipZip64Test, CommentThatLooksLikeALocatorLeavesAClassicArchiveAlone) {
  // The last central record's comment ends in what reads as a locator on
  // another disk; the end record's values are all real, so they hold.
  std::vector<RawEntry> entries = SampleEntries();
  // These 20 bytes are a complete locator: signature, disk 3, offset 0, disk count 7. A central
  // record's comment is its last field, so in the last record they stand right before the end
  // record, just where a reader looks for a locator. Believed, they would get the archive refused
  // like the row "locator on the wrong disk".
  entries.back().comment = "PK\x06\x07" + Le32(3) + Le64(0) + Le32(7);
  TempDir dir;
  const std::string path = dir / "classic.zip";
  WriteFile(path, BuildZip(entries));
  EXPECT_EQ(ReadWhole(path), Expected(SampleEntries()));
}

TEST(UnzipZip64Test, DataLimitTellsWhatTheDataCanGive) {
  // 2^62 bytes declared by both records: the entry opens, but its data can
  // give only its stored bytes, or 1032 times its deflated ones.
  Zip64Layout layout;
  // Both records tell the same untruth, so no disagreement between them can refuse the entry
  // before its limit is asked for.
  layout.centralUncompressedSize = uint64_t{1} << 62;
  layout.localUncompressedSize = uint64_t{1} << 62;
  // The deflated limit depends on the compressed length, so it is computed from the same data.
  // 1032 is deflate's largest ratio: a match gives at most 258 bytes and costs at least 2 bits,
  // which is 4 * 258 bytes for each input byte.
  const std::string deflated = RawDeflate(PatternData(70000, 3));
  TempDir dir;
  const std::string path = dir / "huge.zip";
  WriteFile(path, BuildZip64(SampleEntries(), layout));
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(path.c_str()));
  // Open has succeeded, but a limit belongs to an opened entry, so the answer is still 0.
  EXPECT_EQ(archive.CurrentFileDataLimit(), 0u) << "no entry open";
  for (const auto& [name, limit] : {std::pair<std::string, uint64_t>{"stored.txt", 12},
                                    {"deflated.bin", deflated.size() * 1032},
                                    {"empty", 0}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(archive.LocateFile(name.c_str()), ZipStatus::kOk);
    ZipEntryInfo info;
    ASSERT_EQ(archive.GetCurrentFileInfo(&info, nullptr, 0, nullptr, 0, nullptr, 0),
              ZipStatus::kOk);
    // The declared size is passed on unchanged; a caller who reserves memory has to go by
    // CurrentFileDataLimit instead.
    EXPECT_EQ(info.uncompressedSize, uint64_t{1} << 62);
    ASSERT_EQ(archive.OpenCurrentFile(), ZipStatus::kOk);
    EXPECT_EQ(archive.CurrentFileDataLimit(), limit);
    EXPECT_EQ(archive.CloseCurrentFile(), ZipStatus::kOk);
  }
}

TEST(UnzipZip64Test, PythonArchivesRead) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  // force_zip64 gives local ZIP64 blocks; 70,000 entries need the ZIP64
  // end record and its locator.
  const CommandResult made = RunPython(dir, R"(
import zipfile
with zipfile.ZipFile('forced.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for name, data in (('a.txt', b'hello ' * 1000), ('b.bin', bytes(range(256)) * 10)):
        with z.open(name, 'w', force_zip64=True) as f:
            f.write(data)
with zipfile.ZipFile('many.zip', 'w', zipfile.ZIP_STORED) as z:
    for i in range(70000):
        z.writestr('f%05d' % i, str(i))
)");
  ASSERT_EQ(made.exitCode, 0) << made.output;

  // Rebuilds the script's data: b holds the byte values 0 to 255 ten times, 2560 bytes with zeros
  // among them, and a holds 6000 bytes.
  std::string b;
  for (int i = 0; i < 10; ++i)
    for (int c = 0; c < 256; ++c) b += static_cast<char>(c);
  std::string a;
  for (int i = 0; i < 1000; ++i) a += "hello ";
  EXPECT_EQ(ReadWhole(dir / "forced.zip"),
            (std::map<std::string, std::string>{{"a.txt", a}, {"b.bin", b}}));

  const auto started = std::chrono::steady_clock::now();
  const std::map<std::string, std::string> many = ReadWhole(dir / "many.zip");
  // This is an ASSERT because the at() calls below would throw on a missing name.
  ASSERT_EQ(many.size(), 70000u);
  EXPECT_EQ(many.at("f00000"), "0");
  // Each entry's content is its own index. f65535 is the 65536th entry, the first one that a
  // 16-bit count cannot reach.
  EXPECT_EQ(many.at("f65535"), "65535");
  EXPECT_EQ(many.at("f69999"), "69999");
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open((dir / "many.zip").c_str()));
  ZipGlobalInfo global;
  ASSERT_EQ(archive.GetGlobalInfo(&global), ZipStatus::kOk);
  EXPECT_EQ(global.entryCount, 70000u);
  EXPECT_EQ(archive.LocateFile("f69999"), ZipStatus::kOk);
  // The time goes into the test report and is not held against a limit. It covers the full read as
  // well as the second Open and the lookup of the last name.
  RecordProperty("read_70000_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - started)
                                      .count()));
}

TEST(UnzipZip64Test, InfoZipForcedZip64Reads) {
  if (!HaveProgram("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
  TempDir dir;
  MakeDirs(dir / "src");
  // The names have no folder part, as src/ is the only folder made here.
  const std::map<std::string, std::string> files = {
      {"text.txt", std::string(9000, 't')}, {"noise.bin", PatternData(50000, 8)}, {"empty", ""}};
  for (const auto& [name, data] : files) WriteFile(dir / ("src/" + name), data);
  // From a pipe, zip writes data descriptors as well.
  for (const std::string& how : {std::string("zip -q -X -fz ../fz.zip text.txt noise.bin empty"),
                                 std::string("cat noise.bin | zip -q -X -fz ../pipe.zip -")}) {
    SCOPED_TRACE(how);
    // The commands run in src, so "../fz.zip" and "../pipe.zip" end up directly in dir. For the
    // piped command the exit code is zip's, the last program in the pipe.
    const CommandResult made = RunCommand("cd " + ShellQuote(dir / "src") + " && " + how);
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }
  EXPECT_EQ(ReadWhole(dir / "fz.zip"), files);
  // zip names an entry "-" when its data comes from standard input.
  EXPECT_EQ(ReadWhole(dir / "pipe.zip"),
            (std::map<std::string, std::string>{{"-", files.at("noise.bin")}}));
}

}  // namespace
}  // namespace zef::test
