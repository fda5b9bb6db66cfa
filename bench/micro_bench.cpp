// Microbenchmarks of the hot paths: the central-directory walk and
// LocateFile over 20,000 entries, the single-entry read, and the copy
// pipeline's cost over raw zlib on one large file.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zefarchiver/entries.h"
#include "zefarchiver/reader.h"
#include "zefarchiver/writer.h"
#include "zip/unzip_archive.h"
#include "zip/zip_archive.h"
#include "zip/zip_status.h"

namespace {

// Measures the library's archive reading, lookup and creation against inputs it builds itself.
// Each input is made on first use by a function-local static, so it is written once per process
// and shared by later benchmarks. Every benchmark fetches its input path before its timed loop,
// which keeps that building out of the measurement. The count here ties three places together: how
// many entries are written, how many the walk must see, and which names are looked up.
constexpr int kEntries = 20000;

// A temporary folder for the inputs, removed at exit.
// The name lives in a plain array: the exit handler runs after static
// strings are destroyed.
char work_dir[] = "/tmp/zef-micro-XXXXXX";

// mkdtemp overwrites the X's of work_dir in place, so the array must be writable and the exit
// handler sees the final name. The handler captures nothing, as atexit takes a plain function
// pointer, and it is registered only once the folder exists.
const std::string& WorkDir() {
  static const std::string dir = [] {
    if (mkdtemp(work_dir) == nullptr) std::abort();
    std::atexit([] { (void)std::system((std::string("rm -rf ") + work_dir).c_str()); });
    return std::string(work_dir);
  }();
  return dir;
}

// The folder pair repeats every 200 entries, but the file number keeps names unique. For 12345:
// 12345 % 20 is 5, 12345 / 20 is 617 and 617 % 10 is 7, giving "dir05/sub7/file12345.dat".
std::string EntryName(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "dir%02d/sub%d/file%05d.dat", i % 20, (i / 20) % 10, i);
  return name;
}

// 20,000 small deflated entries, written once with the library's writer.
const std::string& ManyEntries() {
  static const std::string path = [] {
    const std::string p = WorkDir() + "/many.zef";
    zef::ZipArchive archive;
    if (!archive.Open(p.c_str())) std::abort();
    const std::string data(300, 'x');
    for (int i = 0; i < kEntries; ++i) {
      zef::ZipNewEntryInfo info;
      archive.OpenFileInZip(EntryName(i).c_str(), &info, Z_DEFLATED, 6);
      archive.WriteFileInZip(data.data(), static_cast<uint32_t>(data.size()));
      archive.CloseFileInZip();
    }
    if (archive.Close() != zef::ZipStatus::kOk) std::abort();
    return p;
  }();
  return path;
}

// 64 MiB of mixed text and noise.
const std::string& LargeFile() {
  static const std::string path = [] {
    const std::string p = WorkDir() + "/large.bin";
    FILE* f = std::fopen(p.c_str(), "wb");
    uint32_t seed = 7;
    std::vector<char> block(1 << 20);
    for (int b = 0; b < 64; ++b) {
      for (size_t i = 0; i < block.size(); ++i) {
        // The seed is fixed and unsigned arithmetic wraps, so every run produces the same file.
        seed = seed * 1103515245u + 12345u;
        // Blocks 0, 4, 8 and so on, 16 of the 64, are noise taken from the seed's top byte; the
        // other 48 repeat a 17-character phrase, and % 17 keeps the index off its terminating
        // null.
        block[i] = (b % 4 == 0) ? static_cast<char>(seed >> 24) : "zef archive text "[i % 17];
      }
      std::fwrite(block.data(), 1, block.size(), f);
    }
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_CentralDirectoryWalk(benchmark::State& state) {
  const std::string& path = ManyEntries();
  for (auto _ : state) {
    zef::UnzipArchive archive;
    archive.Open(path.c_str());
    zef::ZipEntryInfo info;
    char name[256];
    int count = 0;
    for (zef::ZipStatus s = archive.GoToFirstFile(); s == zef::ZipStatus::kOk;
         s = archive.GoToNextFile()) {
      archive.GetCurrentFileInfo(&info, name, sizeof name, nullptr, 0, nullptr, 0);
      ++count;
    }
    archive.Close();
    // A walk that stops early on an error ends the loop just as the end of the archive does; the
    // count tells them apart.
    if (count != kEntries) state.SkipWithError("wrong entry count");
  }
}
BENCHMARK(BM_CentralDirectoryWalk)->Unit(benchmark::kMillisecond);

// Opening and closing are inside the loop, so the time covers them as well as the lookup.
void BM_LocateFile(benchmark::State& state) {
  const std::string& path = ManyEntries();
  const std::string name = EntryName(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    zef::UnzipArchive archive;
    archive.Open(path.c_str());
    if (archive.LocateFile(name.c_str()) != zef::ZipStatus::kOk) state.SkipWithError("not found");
    archive.Close();
  }
}
// The arguments are entry numbers 10000 and 19999, the middle and the last, so a cost that grows
// with position shows up.
BENCHMARK(BM_LocateFile)->Arg(kEntries / 2)->Arg(kEntries - 1)->Unit(benchmark::kMillisecond);

void BM_ReadOneFile(benchmark::State& state) {
  const std::string& path = ManyEntries();
  const std::string name = EntryName(kEntries - 1);
  for (auto _ : state) {
    void* buffer = nullptr;
    if (!ReadOneFileFromZef(path.c_str(), name.c_str(), &buffer)) state.SkipWithError("failed");
    // SkipWithError does not leave the loop body, so this also runs after a failure.
    std::free(buffer);
  }
}
BENCHMARK(BM_ReadOneFile)->Unit(benchmark::kMillisecond);

// 100,000 stored entries for the lookup after open.
const std::string& HundredThousandEntries() {
  static const std::string path = [] {
    const std::string p = WorkDir() + "/100k.zef";
    zef::ZipArchive archive;
    if (!archive.Open(p.c_str())) std::abort();
    for (int i = 0; i < 100000; ++i) {
      zef::ZipNewEntryInfo info;
      archive.OpenFileInZip(EntryName(i).c_str(), &info, 0, 0);
      archive.WriteFileInZip("x", 1);
      archive.CloseFileInZip();
    }
    if (archive.Close() != zef::ZipStatus::kOk) std::abort();
    return p;
  }();
  return path;
}

// zef_locate on an open 100,000-entry archive, one call an iteration over
// names spread through it: exactly as stored (0), or in other case (1).
void BM_ZefLocate(benchmark::State& state) {
  zef_archive* archive = nullptr;
  if (zef_open(HundredThousandEntries().c_str(), &archive, nullptr) != ZEF_OK) std::abort();
  std::vector<std::string> names;
  // Steps of 97 give 1031 names, from entry 0 to entry 99910.
  for (int i = 0; i < 100000; i += 97) {
    std::string name = EntryName(i);
    if (state.range(0) == 1) {
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    names.push_back(name);
  }
  size_t next = 0;
  for (auto _ : state) {
    const std::string& name = names[next];
    next = next + 1 == names.size() ? 0 : next + 1;
    uint64_t index = 0;
    if (zef_locate(archive, name.data(), name.size(), &index) != ZEF_OK)
      state.SkipWithError("not found");
    benchmark::DoNotOptimize(index);
  }
  zef_close(archive);
}
BENCHMARK(BM_ZefLocate)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// Raw deflate at level 6 of the same file through the same 16 KiB pieces:
// what the copy pipeline is measured against.
void BM_RawDeflateLargeFile(benchmark::State& state) {
  const std::string& path = LargeFile();
  std::vector<unsigned char> in(16384), out(65536);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    // Zeroing the stream gives zlib null allocator fields, which deflateInit2 reads to select its
    // default allocator.
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
      const size_t n = std::fread(in.data(), 1, in.size(), f);
      crc = crc32(crc, in.data(), static_cast<uInt>(n));
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(n);
      // A full output buffer may mean more is pending, so deflate runs again until it leaves room.
      // The zero-length read passes Z_FINISH through this same loop before the outer one ends.
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, n == 0 ? Z_FINISH : Z_NO_FLUSH);
      } while (z.avail_out == 0);
      if (n == 0) break;
    }
    deflateEnd(&z);
    std::fclose(f);
    benchmark::DoNotOptimize(crc);
  }
  // 64 << 20 must match the size LargeFile writes, or the reported throughput is wrong.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_RawDeflateLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Sources and names are parallel arrays, with the final 1 as their length. The byte count is the
// uncompressed input, as in the raw deflate benchmark, so the two rates compare directly.
void BM_CreateLargeFile(benchmark::State& state) {
  const std::string& path = LargeFile();
  const std::string archive = WorkDir() + "/large.zef";
  const char* sources[] = {path.c_str()};
  const char* names[] = {"large.bin"};
  for (auto _ : state) {
    if (!zefCreateZipFile(archive.c_str(), sources, names, 1)) state.SkipWithError("failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_CreateLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
