// The C writer on several threads: the archive's bytes do not depend on the
// thread count (into a path and into a stream), entries of many blocks are
// one valid deflate stream that every peer reads back exactly and that is
// about the size of one made in a single pass, and a failure on the way
// names the first failing entry and leaves nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zip_peers.h"
#include "zefarchiver/entries.h"
#include "zefarchiver/writer_c.h"
#include "zip/codec.h"

namespace zef::test {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Reproducible data: words (compressible like text or code) or noise.
std::string Words(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "block ",  "stream ", "thread ", "entry\n",
                                       "deflate ", "window ", "header ", "0x1f, ",  "return;\n",
                                       "int ",     "const ",  "zef_",    "{\n",     "}\n"};
  std::string text;
  text.reserve(size + 16);
  uint32_t state = seed * 2654435761u + 1;
  while (text.size() < size) {
    state = state * 1664525u + 1013904223u;
    text += kWords[(state >> 16) % (sizeof kWords / sizeof kWords[0])];
  }
  text.resize(size);
  return text;
}

std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed | 1;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// What a corpus holds: files on disk (name, data, level) added in order,
// and folders between them.
struct Item {
  std::string name;
  std::string data;
  int level = -1;  // the writer's
  bool folder = false;
};

std::vector<Item> LargeFiles() {
  // Around the block size: an entry of one block goes to the whole-buffer
  // codec, a longer one is joined from blocks.
  return {{"empty", "", -1, false},
          {"one-block.txt", Words(kMiB, 1)},
          {"one-block-and-a-byte.txt", Words(kMiB + 1, 2)},
          {"docs/", "", -1, true},
          {"docs/two-and-a-bit.txt", Words(2 * kMiB + 12345, 3)},
          {"noise.bin", Noise(2 * kMiB + 7, 4)},
          {"docs/stored.txt", Words(kMiB + 5000, 5), 0},
          {"docs/fast.txt", Words(2 * kMiB, 6), 1},
          {"docs/small.txt", Words(3 * kMiB / 2, 7), 9}};
}

std::vector<Item> SmallFiles() {
  std::vector<Item> items;
  for (uint32_t i = 0; i < 300; ++i) {
    if (i % 50 == 0) items.push_back({"d" + std::to_string(i) + "/", "", -1, true});
    const size_t size = (i * 7919u) % 20000u;
    items.push_back({"d" + std::to_string(i - i % 50) + "/f" + std::to_string(i),
                     i % 7 == 0 ? Noise(size, i) : Words(size, i), i % 11 == 0 ? 0 : -1});
  }
  return items;
}

void WriteSources(const TempDir& dir, const std::vector<Item>& items) {
  MakeDirs(dir / "src/docs");
  for (const Item& item : items) {
    if (item.folder) {
      MakeDirs(dir / ("src/" + item.name));
    } else {
      WriteFile(dir / ("src/" + item.name), item.data);
    }
  }
}

int AddAll(zef_writer* writer, const TempDir& dir, const std::vector<Item>& items) {
  for (const Item& item : items) {
    zef_entry_settings settings;
    zef_entry_settings_init(&settings);
    settings.level = item.level;
    settings.has_time = 1;
    settings.time = 1700000000;
    settings.mode = item.folder ? 0755 : 0644;
    const std::string source = dir / ("src/" + item.name);
    const int status = zef_writer_add_file(writer, source.c_str(), item.name.c_str(), &settings);
    if (status != ZEF_OK) return status;
  }
  return ZEF_OK;
}

zef_writer_options Options(unsigned threads) {
  zef_writer_options options;
  zef_writer_options_init(&options);
  options.threads = threads;
  return options;
}

// The archive's bytes, built into a path with this many threads.
std::string BuildIntoPath(const TempDir& dir, const std::vector<Item>& items, unsigned threads) {
  const std::string archive = dir / ("t" + std::to_string(threads) + ".zip");
  const zef_writer_options options = Options(threads);
  zef_writer* writer = nullptr;
  EXPECT_EQ(zef_writer_open(archive.c_str(), &options, &writer, nullptr), ZEF_OK);
  if (writer == nullptr) return "";
  EXPECT_EQ(AddAll(writer, dir, items), ZEF_OK);
  EXPECT_EQ(zef_writer_close(writer), ZEF_OK);
  return ReadFile(archive);
}

// A stream's sink: everything in a string, or a stop past limit bytes.
struct Sink {
  std::string bytes;
  size_t limit = std::string::npos;
  static int Write(void* context, const void* data, size_t size) {
    Sink& sink = *static_cast<Sink*>(context);
    if (sink.bytes.size() + size > sink.limit) return 1;
    sink.bytes.append(static_cast<const char*>(data), size);
    return 0;
  }
};

// Names the failed callback was given, in order.
struct Failures {
  std::vector<std::string> names;
  std::vector<int> statuses;
  static void Failed(void* context, const char* name, int status) {
    Failures& failures = *static_cast<Failures*>(context);
    failures.names.push_back(name);
    failures.statuses.push_back(status);
  }
};

std::string BuildIntoStream(const TempDir& dir, const std::vector<Item>& items, unsigned threads) {
  Sink sink;
  const zef_writer_options options = Options(threads);
  zef_writer* writer = nullptr;
  EXPECT_EQ(zef_writer_open_stream(&Sink::Write, &sink, &options, &writer), ZEF_OK);
  if (writer == nullptr) return "";
  EXPECT_EQ(AddAll(writer, dir, items), ZEF_OK);
  EXPECT_EQ(zef_writer_close(writer), ZEF_OK);
  return sink.bytes;
}

#ifndef _WIN32
// Every entry as Python's zipfile reads it, against the sources.
std::string PythonMismatches(const TempDir& dir, const std::string& archive) {
  const CommandResult result =
      RunPython(dir,
                "import sys, zipfile, os\n"
                "z = zipfile.ZipFile(sys.argv[1])\n"
                "for i in z.infolist():\n"
                "    if i.is_dir(): continue\n"
                "    with open(os.path.join(sys.argv[2], i.filename), 'rb') as f:\n"
                "        if z.read(i) != f.read(): print('differs:', i.filename)\n",
                ShellQuote(archive) + " " + ShellQuote(dir / "src"));
  return result.output + (result.exitCode == 0 ? "" : " (python failed)");
}

// What each peer that is installed extracts from the archive, against the
// sources: the data of every entry, blocks joined, byte for byte.
std::string PeerExtractionMismatches(const TempDir& dir, const std::string& archive,
                                     const std::vector<Item>& items) {
  const struct {
    const char* program;
    const char* command;  // %A the archive, %D the folder
  } peers[] = {{"unzip", "unzip -qq %A -d %D"},
               {"bsdtar", "bsdtar -xf %A -C %D"},
               {"7z", "7z x -bd -y -o%D %A > /dev/null"}};
  std::string mismatches;
  for (const auto& peer : peers) {
    if (!HaveProgram(peer.program)) continue;
    const std::string into = dir / (std::string("by-") + peer.program);
    MakeDirs(into);
    std::string command = peer.command;
    command.replace(command.find("%A"), 2, ShellQuote(archive));
    command.replace(command.find("%D"), 2, ShellQuote(into));
    const CommandResult extracted = RunCommand(command);
    if (extracted.exitCode != 0) mismatches += std::string(peer.program) + ": " + extracted.output;
    for (const Item& item : items) {
      if (item.folder) continue;
      if (ReadFile(into + "/" + item.name) != item.data)
        mismatches += std::string(peer.program) + " differs: " + item.name + "\n";
    }
    RunCommand("rm -rf " + ShellQuote(into));
  }
  return mismatches;
}
#endif

struct Corpus {
  const char* name;
  std::vector<Item> (*items)();
};

class ParallelBuildTest : public ::testing::TestWithParam<Corpus> {};

TEST_P(ParallelBuildTest, EveryThreadCountGivesTheSameBytesWhichEveryPeerReads) {
  TempDir dir;
  const std::vector<Item> items = GetParam().items();
  WriteSources(dir, items);
  const std::string one = BuildIntoPath(dir, items, 1);
  ASSERT_FALSE(one.empty());
  // 0 is one thread per core; 8 is more threads than a small machine's cores.
  for (unsigned threads : {2u, 3u, 8u, 0u}) {
    EXPECT_TRUE(BuildIntoPath(dir, items, threads) == one) << threads << " threads";
  }
  const std::string streamed = BuildIntoStream(dir, items, 1);
  EXPECT_TRUE(BuildIntoStream(dir, items, 4) == streamed);

  WriteFile(dir / "streamed.zip", streamed);
#ifndef _WIN32
  EXPECT_EQ(PythonMismatches(dir, dir / "t8.zip"), "");
  EXPECT_EQ(PythonMismatches(dir, dir / "streamed.zip"), "");
  EXPECT_EQ(PeerExtractionMismatches(dir, dir / "t8.zip", items), "");
#endif
  if (MissingPeerCheckers().empty()) {
    EXPECT_EQ(PeerComplaints(dir / "t8.zip"), "");
    EXPECT_EQ(PeerComplaints(dir / "streamed.zip"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Corpora, ParallelBuildTest,
                         ::testing::Values(Corpus{"LargeFiles", &LargeFiles},
                                           Corpus{"SmallFiles", &SmallFiles}),
                         [](const auto& param) { return std::string(param.param.name); });

// The compressed size of the one entry of a built archive.
uint64_t CompressedSize(const std::string& archive) {
  zef_archive* opened = nullptr;
  if (zef_open(archive.c_str(), &opened, nullptr) != ZEF_OK) return 0;
  zef_entry_info info{};
  const int status = zef_entry_info_at(opened, 0, &info);
  zef_close(opened);
  return status == ZEF_OK ? info.compressed_size : 0;
}

TEST(ParallelBuildSizeTest, AnEntryJoinedFromBlocksIsAboutTheSizeOfOneStream) {
  TempDir dir;
  const std::string data = Words(6 * kMiB + 999, 11);
  WriteFile(dir / "big.txt", data);
  const std::string archive = dir / "big.zip";
  const zef_writer_options options = Options(2);
  zef_writer* writer = nullptr;
  ASSERT_EQ(zef_writer_open(archive.c_str(), &options, &writer, nullptr), ZEF_OK);
  ASSERT_EQ(zef_writer_add_file(writer, (dir / "big.txt").c_str(), "big.txt", nullptr), ZEF_OK);
  ASSERT_EQ(zef_writer_close(writer), ZEF_OK);

  // The blocks' codec in one pass at the same level: the whole-buffer codec
  // where the build has one, zlib otherwise (its 6-byte wrapper is noise
  // here). The two differ by several percent on these words.
  uLongf single = compressBound(static_cast<uLong>(data.size()));
  std::vector<Bytef> out(single);
  if (codec::WholeDeflateLimit() > 0) {
    codec::WholeDeflater deflater;
    out.resize(deflater.Bound(data.size()));
    single =
        static_cast<uLongf>(deflater.Compress(6, data.data(), data.size(), out.data(), out.size()));
    ASSERT_GT(single, 0u);
  } else {
    ASSERT_EQ(compress2(out.data(), &single, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), 6),
              Z_OK);
  }
  const uint64_t joined = CompressedSize(archive);
  ASSERT_GT(joined, 0u);
  EXPECT_LT(static_cast<double>(joined), static_cast<double>(single) * 1.005);
#ifndef _WIN32
  EXPECT_EQ(PythonMismatches(dir, archive).find("differs"), std::string::npos);
#endif
}

// A stream that stops part way: the call that meets it answers
// ZEF_ERR_STOPPED (or a later one, the data being written behind), the
// failed callback names the entry being written, the same for any number
// of threads, and nothing more is taken.
TEST(ParallelBuildFailureTest, AStopNamesTheFirstFailingEntryForEveryThreadCount) {
  TempDir dir;
  const std::vector<Item> items = LargeFiles();
  WriteSources(dir, items);
  const size_t full = BuildIntoStream(dir, items, 1).size();
  // Stops in the middle of the fifth entry's data, then in the central
  // directory, which is no entry's.
  for (size_t limit : {size_t{2300000}, full - 100}) {
    std::vector<std::vector<std::string>> named;
    for (unsigned threads : {1u, 4u}) {
      Sink sink;
      sink.limit = limit;
      Failures failures;
      zef_writer_options options = Options(threads);
      options.failed = &Failures::Failed;
      options.context = &failures;
      zef_writer* writer = nullptr;
      ASSERT_EQ(zef_writer_open_stream(&Sink::Write, &sink, &options, &writer), ZEF_OK);
      int status = AddAll(writer, dir, items);
      if (status == ZEF_OK) {
        status = zef_writer_close(writer);
      } else {
        zef_writer_abort(writer);
      }
      EXPECT_EQ(status, ZEF_ERR_STOPPED) << threads << " threads";
      for (int failed : failures.statuses) EXPECT_EQ(failed, ZEF_ERR_STOPPED);
      named.push_back(failures.names);
    }
    EXPECT_EQ(named[0], named[1]) << "stopped at " << limit;
    EXPECT_EQ(named[0].size(), limit == full - 100 ? 0u : 1u) << "stopped at " << limit;
  }
}

TEST(ParallelBuildFailureTest, AnAbortWhileThreadsCompressLeavesTheOldArchiveAndNothingElse) {
  TempDir dir;
  const std::vector<Item> items = LargeFiles();
  WriteSources(dir, items);
  MakeDirs(dir / "out");
  const std::string archive = dir / "out/a.zip";
  WriteFile(archive, "an older archive");
  for (unsigned threads : {1u, 2u, 8u}) {
    const zef_writer_options options = Options(threads);
    zef_writer* writer = nullptr;
    ASSERT_EQ(zef_writer_open(archive.c_str(), &options, &writer, nullptr), ZEF_OK);
    ASSERT_EQ(AddAll(writer, dir, items), ZEF_OK);
    zef_writer_abort(writer);
    EXPECT_EQ(ReadFile(archive), "an older archive");
    EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{"a.zip"});
  }
}

// Several blocks past 4 GiB (ZIP64 sizes, the CRC combined over thousands
// of blocks): minutes of work and 4.5 GiB of sparse file, so only when asked.
TEST(ParallelBuildLargeTest, AnEntryOfManyBlocksPastFourGiBIsReadByEveryPeer) {
  const char* large = std::getenv("ZEF_LARGE_TESTS");
  if (large == nullptr || std::string(large) != "1") GTEST_SKIP() << "set ZEF_LARGE_TESTS=1";
  ZEF_SKIP_ON_WINDOWS("the peers run on Linux");
#ifndef _WIN32
  TempDir dir;
  const std::string source = dir / "large.bin";
  const uint64_t size = (uint64_t{9} << 29) + 12345;  // 4.5 GiB and a bit
  {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(source.c_str(), "wb"), &std::fclose);
    ASSERT_TRUE(file != nullptr);
    // Mostly zeros (a sparse file), with noise every 256 MiB and at the end.
    const std::string noise = Noise(3 * kMiB, 99);
    for (uint64_t at = 0; at + noise.size() < size; at += uint64_t{256} << 20) {
      ASSERT_EQ(fseeko(file.get(), static_cast<off_t>(at), SEEK_SET), 0);
      ASSERT_EQ(std::fwrite(noise.data(), 1, noise.size(), file.get()), noise.size());
    }
    ASSERT_EQ(fseeko(file.get(), static_cast<off_t>(size - 1), SEEK_SET), 0);
    ASSERT_EQ(std::fputc('!', file.get()), '!');
  }
  const std::string archive = dir / "large.zip";
  zef_writer_options options = Options(0);
  options.level = 1;
  zef_writer* writer = nullptr;
  ASSERT_EQ(zef_writer_open(archive.c_str(), &options, &writer, nullptr), ZEF_OK);
  ASSERT_EQ(zef_writer_add_file(writer, source.c_str(), "large.bin", nullptr), ZEF_OK);
  ASSERT_EQ(zef_writer_close(writer), ZEF_OK);
  if (MissingPeerCheckers().empty()) {
    EXPECT_EQ(PeerComplaints(archive), "");
  } else {
    const CommandResult result = RunCommand("unzip -tq " + ShellQuote(archive));
    EXPECT_EQ(result.exitCode, 0) << result.output;
  }
#endif
}

}  // namespace
}  // namespace zef::test
