// Whole builds from real trees, read back by Python's zipfile and unzip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#ifndef _WIN32
#include <sys/time.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "create/archive_check.h"
#include "create/build_helpers.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "support/zip_peers.h"
#include "zefarchiver/reader.h"
#include "zefarchiver/writer.h"

namespace zef {
namespace {

using test::Named;

// Compressible text followed by bytes with little pattern, long enough to
// pass through the copy buffer several times.
std::string LargeContents() {
  std::string data;
  for (int i = 0; data.size() < 60000; ++i) data += "line " + std::to_string(i) + " of text\n";
  uint32_t state = 12345;
  for (int i = 0; i < 40000; ++i) {
    state = state * 1103515245u + 12345u;
    data += static_cast<char>(state >> 24);
  }
  return data;
}

// The CRC-32 of bytes as Python's listing shows it.
std::string CrcText(const std::string& bytes) {
  const uLong crc =
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
  return text;
}

struct TreeFile {
  const char* relative;  // under src/; a trailing '/' marks a folder
  const char* archiveName;
  std::string contents;
  mode_t mode;
  const char* listedMode;  // octal mode Python shows
};

class TreeBuildTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(TreeBuildTest, ArchiveReadsBackWithNamesModesDatesAndBytes) {
  ZEF_SKIP_WITHOUT_PEERS();
  const uint32_t level = GetParam();
  test::TempDir dir;
  const std::vector<TreeFile> tree = {
      {"a.txt", "a.txt", "hello\n", 0644, "100644"},
      {"empty.dat", "empty.dat", "", 0644, "100644"},
      {"private.txt", "private.txt", "secret", 0600, "100600"},
      {"script", "script", "#!/bin/sh\n", 0700, "100700"},
      {"sub/", "sub", "", 0755, "40755"},
      {"sub/big.bin", "sub/big.bin", LargeContents(), 0640, "100640"},
      {"tool.EXE", "tool.EXE", "MZ", 0644, "100755"},
  };
  ZEFEntryMap entries;
  test::MakeDirs(dir / "src/sub");
  for (const TreeFile& file : tree) {
    const std::string path = dir / (std::string("src/") + file.relative);
    if (path.back() != '/') test::WriteFile(path, file.contents);
  }
  // Times last: writing into a folder changes the folder's time.
  for (const TreeFile& file : tree) {
    const std::string path = dir / (std::string("src/") + file.relative);
    chmod(path.c_str(), file.mode);
    test::SetLocalMtime(path, 2019, 4, 5, 6, 7, 9);
    std::string key = path;
    if (key.back() == '/') key.pop_back();
    entries[key] = Named(file.archiveName);
  }

  const std::string archive = dir / "out.zef";
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  writer->SetCompressionLevel(level);
  ZEFSourceContext context;
  ASSERT_EQ(writer->Create(archive.c_str(), entries, context), 0);

  ZEF_EXPECT_UNZIP_ACCEPTS(archive);
  const test::Listing listing = test::ListArchive(archive);
  ASSERT_TRUE(listing.readable) << listing.output;
  ASSERT_EQ(listing.entries.size(), tree.size()) << listing.output;
  for (size_t i = 0; i < tree.size(); ++i) {
    const TreeFile& file = tree[i];
    const test::ListedEntry& entry = listing.entries[i];
    const bool folder = std::string(file.relative).back() == '/';
    EXPECT_EQ(entry.name, std::string(file.archiveName) + (folder ? "/" : "")) << i;
    EXPECT_EQ(entry.method, level == 0 ? 0 : 8) << entry.name;
    EXPECT_EQ(entry.size, file.contents.size()) << entry.name;
    EXPECT_EQ(entry.crc, CrcText(file.contents)) << entry.name;
    EXPECT_EQ(entry.mode, file.listedMode) << entry.name;
    EXPECT_EQ(entry.date, "2019-04-05 06:07:08") << entry.name;
    if (file.contents.size() <= 64) {
      EXPECT_EQ(entry.dataHex, test::Hex(file.contents)) << entry.name;
    }
  }

  const std::string out = dir / "unzipped";
  ASSERT_EQ(
      test::RunCommand("unzip -qq " + test::ShellQuote(archive) + " -d " + test::ShellQuote(out))
          .exitCode,
      0);
  for (const TreeFile& file : tree) {
    if (std::string(file.relative).back() == '/') continue;
    EXPECT_EQ(test::ReadFile(out + "/" + file.archiveName), file.contents) << file.relative;
  }

  // This library's own extraction gives the tree back: bytes, the archive's
  // permission bits, and the time to the two seconds a DOS time keeps.
  const std::string mine = dir / "extracted";
  test::MakeDirs(mine);
  {
    test::ScopedChdir inside(mine);
    ASSERT_TRUE(zefExtractZipFile(archive.c_str()));
  }
  for (const TreeFile& file : tree) {
    const std::string source = dir / (std::string("src/") + file.relative);
    const std::string extracted = mine + "/" + file.archiveName;
    ASSERT_TRUE(test::PathExists(extracted)) << file.relative;
    EXPECT_EQ(test::ModeOf(extracted), std::stoul(file.listedMode, nullptr, 8) & 0777)
        << file.relative;
    if (source.back() == '/') continue;
    EXPECT_EQ(test::ReadFile(extracted), file.contents) << file.relative;
    EXPECT_EQ(test::MtimeOf(extracted), test::MtimeOf(source) - 1) << file.relative;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, TreeBuildTest, ::testing::Values(0u, 1u, 6u, 9u));

#ifndef _WIN32  // sets TZ; Windows takes the zone from the system
// Like the extraction, the build turns every file time into local time with
// the offset in force now, whatever offset held at the file's own date; so
// a winter file and a summer file both come back with their exact times.
TEST(ArchiveBuildTest, TimesUseTheLocalOffsetInForceNow) {
  test::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::time_t now = std::time(nullptr);
  std::tm nowFields{};
  localtime_r(&now, &nowFields);
  const long offsetNow = nowFields.tm_gmtoff;

  test::TempDir dir;
  const struct {
    const char* name;
    std::time_t utc;
  } files[] = {
      {"summer.txt", 1594814400},  // 2020-07-15 12:00:00 UTC, summer time
      {"winter.txt", 1579089600},  // 2020-01-15 12:00:00 UTC, standard time
  };
  ZEFEntryMap entries;
  for (const auto& file : files) {
    const std::string path = dir / file.name;
    test::WriteFile(path, file.name);
    const timeval times[2] = {{file.utc, 0}, {file.utc, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    entries[path] = Named(file.name);
  }
  const std::string archive = dir / "times.zef";
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  ZEFSourceContext context;
  ASSERT_EQ(writer->Create(archive.c_str(), entries, context), 0);

  const test::Listing listing = test::ListArchive(archive);
  ASSERT_EQ(listing.entries.size(), 2u) << listing.output;
  for (size_t i = 0; i < 2; ++i) {
    const std::time_t shifted = files[i].utc + offsetNow;
    std::tm expected{};
    gmtime_r(&shifted, &expected);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &expected);
    EXPECT_EQ(listing.entries[i].date, text) << files[i].name;
  }

  const std::string out = dir / "out";
  test::MakeDirs(out);
  {
    test::ScopedChdir inside(out);
    ASSERT_TRUE(zefExtractZipFile(archive.c_str()));
  }
  for (const auto& file : files) {
    EXPECT_EQ(test::MtimeOf(out + "/" + file.name), file.utc) << file.name;
  }
}
#endif

// The mode stored for a source: its own bits exactly (a private file stays
// private), and the execute bits for the program extensions. Folders are
// never opened, so bits that would stop a read do no harm.
TEST(ArchiveBuildTest, ModeBitsFromTheSourceMode) {
  ZEF_SKIP_ON_WINDOWS("mode bits beyond the read-only attribute; the peers run on the Linux side");
  test::TempDir dir;
  const struct {
    const char* name;
    bool folder;
    mode_t mode;
    const char* listedMode;
  } sources[] = {
      {"archive.exe.txt", false, 0640, "100640"},
      {"noread", true, 0300, "40300"},
      {"private", true, 0700, "40700"},
      {"prog.BAT", true, 0300, "40311"},  // execute bits, no read bits added
      {"shared", true, 0750, "40750"},
      {"x.Cmd", false, 0600, "100711"},
  };
  ZEFEntryMap entries;
  for (const auto& source : sources) {
    const std::string path = dir / source.name;
    if (source.folder) {
      test::MakeDirs(path);
    } else {
      test::WriteFile(path, source.name);
    }
    ASSERT_EQ(chmod(path.c_str(), source.mode), 0);
    entries[path] = Named(source.name);
  }
  const std::string archive = dir / "modes.zef";
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  ZEFSourceContext context;
  ASSERT_EQ(writer->Create(archive.c_str(), entries, context), 0);
  for (const auto& source : sources) chmod((dir / source.name).c_str(), 0700);
  const test::Listing listing = test::ListArchive(archive);
  ASSERT_TRUE(listing.readable) << listing.output;
  ASSERT_EQ(listing.entries.size(), std::size(sources)) << listing.output;
  for (size_t i = 0; i < std::size(sources); ++i) {
    EXPECT_EQ(listing.entries[i].mode, sources[i].listedMode) << sources[i].name;
    EXPECT_EQ(listing.entries[i].createSystem, 3) << sources[i].name;
  }
}

// Peak resident memory in KiB since the last reset, or -1.
long PeakResidentKiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  long peak = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
  }
  std::fclose(status);
  return peak;
}

// Lets the peak start again from what the process holds now.
bool ResetPeakResident() {
  std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
  if (clear == nullptr) return false;
  const bool written = std::fputs("5", clear) >= 0;
  return std::fclose(clear) == 0 && written;
}

// A plain file goes through the copy buffer piece by piece: building one
// of 256 MiB (sparse, so cheap to make) raises the process's peak memory by
// far less than the file's size.
TEST(ArchiveBuildTest, PlainFileIsStreamedNotHeldWhole) {
  ZEF_SKIP_ON_WINDOWS("peak memory figures from /proc; the peers run on the Linux side");
  test::TempDir dir;
  const std::string source = dir / "large";
  constexpr off_t kSize = off_t{256} << 20;
  test::WriteFile(source, "");
  ASSERT_EQ(truncate(source.c_str(), kSize), 0);
  ZEFEntryMap entries;
  entries[source] = Named("large");
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  writer->SetCompressionLevel(1);
  ZEFSourceContext context;
  if (!ResetPeakResident() || PeakResidentKiB() < 0) GTEST_SKIP() << "no peak memory figures";
  const long before = PeakResidentKiB();
  ASSERT_EQ(writer->Create((dir / "large.zef").c_str(), entries, context), 0);
  const long growth = PeakResidentKiB() - before;
  EXPECT_LT(growth, 32 * 1024) << "peak grew by " << growth << " KiB";
  const test::Listing listing = test::ListArchive(dir / "large.zef");
  ASSERT_EQ(listing.entries.size(), 1u) << listing.output;
  EXPECT_EQ(listing.entries[0].size, static_cast<uint64_t>(kSize));
}

TEST(ArchiveBuildTest, EntriesFollowSourceOrderAndTheLaterPairWins) {
  ZEF_SKIP_WITHOUT_PEERS();
  test::TempDir dir;
  for (const char* name : {"b", "a", "c", "B"}) test::WriteFile(dir / name, name);
  const std::string b = dir / "b", a = dir / "a", c = dir / "c", upperB = dir / "B";
  const char* sources[] = {b.c_str(), a.c_str(), c.c_str(), upperB.c_str(), a.c_str()};
  const char* names[] = {"name-b", "first-a", "name-c", "name-B", "second-a"};
  const std::string archive = dir / "order.zef";
  ASSERT_TRUE(zefCreateZipFile(archive.c_str(), sources, names, 5));
  const test::Listing listing = test::ListArchive(archive);
  ASSERT_TRUE(listing.readable) << listing.output;
  std::vector<std::string> listed;
  for (const test::ListedEntry& entry : listing.entries) listed.push_back(entry.name);
  EXPECT_EQ(listed, (std::vector<std::string>{"name-B", "second-a", "name-b", "name-c"}));
  EXPECT_EQ(listing.entries[0].method, 8);  // the one-call build deflates at level 6
}

// A path as the test's own file calls take it past MAX_PATH characters:
// on Windows made absolute with the \\?\ prefix (the library must manage
// without it).
std::filesystem::path PathPastMaxPath(const std::string& path) {
#ifdef _WIN32
  std::string native = path;
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return std::filesystem::path("\\\\?\\" + native);
#else
  return std::filesystem::path(path);
#endif
}

// Sources and extracted files whose paths are longer than MAX_PATH (260
// characters): nothing is skipped, nothing fails.
TEST(ArchiveBuildTest, PathsLongerThanMaxPathAreBuiltAndExtracted) {
  test::TempDir dir;
  const std::string deep = dir / (std::string(150, 'd') + "/" + std::string(150, 'e'));
  std::filesystem::create_directories(PathPastMaxPath(deep));
  {
    std::ofstream out(PathPastMaxPath(deep + "/f.txt"), std::ios::binary);
    out << "deep";
  }
  const std::string source = deep + "/f.txt";
  ASSERT_GT(source.size(), 300u);
  const char* sources[] = {source.c_str()};
  const char* names[] = {"deep/f.txt"};
  const std::string archive = dir / "long.zef";
  ASSERT_TRUE(zefCreateZipFile(archive.c_str(), sources, names, 1));

  const std::string target = dir / (std::string(150, 'x') + "/" + std::string(150, 'y'));
  std::unique_ptr<ZEFArchReader> reader(getZipReader());
  ASSERT_EQ(reader->ExtractAllTo(archive.c_str(), target.c_str()), 0);
  std::ifstream in(PathPastMaxPath(target + "/deep/f.txt"), std::ios::binary);
  std::string contents;
  std::getline(in, contents);
  EXPECT_EQ(contents, "deep");
}

TEST(ArchiveBuildTest, CountNotPositiveTouchesNothing) {
  test::TempDir dir;
  test::WriteFile(dir / "f", "x");
  const std::string source = dir / "f";
  const char* sources[] = {source.c_str()};
  const char* names[] = {"f"};
  const std::string archive = dir / "none";
  EXPECT_FALSE(zefCreateZipFile(archive.c_str(), sources, names, 0));
  EXPECT_FALSE(zefCreateZipFile(archive.c_str(), sources, names, -1));
  EXPECT_EQ(test::FolderNames(dir.path()), std::vector<std::string>{"f"});
}

TEST(ArchiveBuildTest, MissingSourcesAreSkippedSilently) {
  ZEF_SKIP_WITHOUT_PEERS();
  test::TempDir dir;
  test::WriteFile(dir / "here", "data");
  const std::string here = dir / "here", gone = dir / "gone";
  const char* sources[] = {gone.c_str(), here.c_str()};
  const char* names[] = {"gone", "here"};
  const std::string archive = dir / "some.zef";
  ASSERT_TRUE(zefCreateZipFile(archive.c_str(), sources, names, 2));
  const test::Listing listing = test::ListArchive(archive);
  ASSERT_EQ(listing.entries.size(), 1u) << listing.output;
  EXPECT_EQ(listing.entries[0].name, "here");

  // With no source at all the archive is the end record alone.
  const char* missing[] = {gone.c_str()};
  const std::string empty = dir / "empty.zef";
  ASSERT_TRUE(zefCreateZipFile(empty.c_str(), missing, names, 1));
  EXPECT_EQ(test::ReadFile(empty).size(), 22u);
}

// Entry names made from the source path and the archive name.
TEST(ArchiveBuildTest, EntryNamesFromPathsAndFolders) {
  ZEF_SKIP_WITHOUT_PEERS();
  test::TempDir dir;
  test::ScopedChdir inside(dir.path());
  test::MakeDirs("tree/inner");
  test::WriteFile("tree/a.txt", "a");
  test::WriteFile("abs.txt", "abs");
  const std::string absolute = dir / "abs.txt";
  ZEFEntryMap entries;
  entries["tree\\a.txt"] = Named("");               // name from the converted path
  entries["tree"] = Named("");                      // folder: path + '/'
  entries["tree\\inner"] = Named("data");           // folder: name + '/'
  entries["tree/inner/"] = Named("kept\\slash\\");  // converted, no second '/'
  entries[absolute] = Named("");                    // leading '/' kept
  entries["tree/a.txt"] = Named("dir.exe\\a.txt");  // '\' in the name converted
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  ZEFSourceContext context;
  ASSERT_EQ(writer->Create("names.zef", entries, context), 0);
  const test::Listing listing = test::ListArchive("names.zef");
  ASSERT_TRUE(listing.readable) << listing.output;
  std::vector<std::string> listed;
  for (const test::ListedEntry& entry : listing.entries) listed.push_back(entry.name);
  EXPECT_EQ(listed, (std::vector<std::string>{absolute, "tree/", "dir.exe/a.txt", "kept/slash/",
                                              "tree/a.txt", "data/"}));
  for (const test::ListedEntry& entry : listing.entries) {
    if (entry.name.back() == '/') {
      EXPECT_EQ(entry.size, 0u) << entry.name;
    }
  }
}

// One file under many spellings of its path: each of 17 steps is "./" or
// ".//", which gives 131072 different keys.
ZEFEntryMap SpellingsOfOneFile(const std::string& folder, uint32_t count) {
  ZEFEntryMap entries;
  for (uint32_t i = 0; i < count; ++i) {
    std::string path = folder + "/";
    for (int bit = 0; bit < 17; ++bit) path += (i >> bit & 1) != 0 ? ".//" : "./";
    entries[path + "f"] = Named("e" + std::to_string(i));
  }
  return entries;
}

// Past 65,535 entries the archive gets a ZIP64 end record, and the peers
// read every entry.
TEST(ArchiveBuildTest, SeventyThousandEntries) {
  ZEF_SKIP_WITHOUT_PEERS();
  test::TempDir dir;
  test::WriteFile(dir / "f", "x");
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  writer->SetCompressionLevel(0);
  const std::string many = dir / "many.zef";
  ZEFSourceContext context;
  ASSERT_EQ(writer->Create(many.c_str(), SpellingsOfOneFile(dir.path(), 70000), context), 0);
  ZEF_EXPECT_UNZIP_ACCEPTS(many);
  EXPECT_EQ(test::RunCommand("python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                             "print(len(z.infolist()), z.read(\"e69999\").decode())' " +
                             test::ShellQuote(many))
                .output,
            "70000 x\n");
}

#ifndef _WIN32  // a large-file case with four peers, Linux only
// A sparse source of 5 GiB: its entry's sizes and the offsets after it go
// into ZIP64 fields, and the four peer checkers accept the archive. The
// source compresses to almost nothing, so the test writes little.
TEST(ArchiveBuildTest, SourceOf5GiBBuildsWithZip64) {
  // Reading and compressing 5 GiB, then four peers reading it back, takes
  // some minutes.
  if (std::getenv("ZEF_LARGE_TESTS") == nullptr) GTEST_SKIP() << "set ZEF_LARGE_TESTS=1 to run";
  test::TempDir dir;
  const std::string source = dir / "huge";
  {
    std::FILE* file = std::fopen(source.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ftruncate(fileno(file), off_t{5} << 30), 0);
    std::fclose(file);
  }
  ZEFEntryMap entries;
  entries[source] = Named("huge");
  entries[dir / "zafter"] = Named("after");
  test::WriteFile(dir / "zafter", "behind the big one");
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  writer->SetCompressionLevel(1);
  ZEFSourceContext context;
  const std::string archive = dir / "huge.zef";
  ASSERT_EQ(writer->Create(archive.c_str(), entries, context), 0);
  EXPECT_EQ(test::PeerComplaints(archive), "");
  EXPECT_EQ(test::RunCommand("python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                             "print(z.getinfo(\"huge\").file_size, z.read(\"after\").decode())' " +
                             test::ShellQuote(archive))
                .output,
            std::to_string(uint64_t{5} << 30) + " behind the big one\n");
}
#endif

}  // namespace
}  // namespace zef
