// The C writer as a host sees it (linked with the shared library alone):
// archives built into a path and into a stream, read back by the peers and
// by the entries interface; the refusals that leave the writer usable, and
// the failures that leave nothing.
#include "zefarchiver/writer_c.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/unprivileged.h"
#include "support/zip_peers.h"

namespace zef::test {
namespace {

struct WriterDeleter {
  void operator()(zef_writer* writer) const { zef_writer_abort(writer); }
};
using WriterPtr = std::unique_ptr<zef_writer, WriterDeleter>;

struct ArchiveDeleter {
  void operator()(zef_archive* archive) const { zef_close(archive); }
};

constexpr int64_t kOldTime = 946684800;  // 2000-01-01 00:00:00 UTC

// The tree every build here stores, on disk.
void MakeSources(const TempDir& dir) {
  MakeDirs(dir / "src/private");
  WriteFile(dir / "src/private/key", "secret\n");
  WriteFile(dir / "src/run.sh", "#!/bin/sh\necho hi\n");
  chmod((dir / "src/private/key").c_str(), 0600);
  chmod((dir / "src/private").c_str(), 0700);
  chmod((dir / "src/run.sh").c_str(), 0755);
}

// Adds the same entries to any writer: files and a folder from disk,
// bytes, a folder and a link made up, one entry stored.
void AddEntries(zef_writer* writer, const TempDir& dir) {
  zef_entry_settings stored;
  zef_entry_settings_init(&stored);
  stored.level = 0;
  stored.has_time = 1;
  stored.time = kOldTime;
  stored.mode = 0640;
  ASSERT_EQ(zef_writer_add_file(writer, (dir / "src/private").c_str(), "private", nullptr), ZEF_OK);
  ASSERT_EQ(zef_writer_add_file(writer, (dir / "src/private/key").c_str(), "private/key", nullptr),
            ZEF_OK);
  ASSERT_EQ(zef_writer_add_file(writer, (dir / "src/run.sh").c_str(), "run.sh", nullptr), ZEF_OK);
  const std::string big(200000, 'z');
  ASSERT_EQ(zef_writer_add_bytes(writer, "data/big.txt", big.data(), big.size(), nullptr), ZEF_OK);
  ASSERT_EQ(zef_writer_add_bytes(writer, "data/stored.txt", "as is", 5, &stored), ZEF_OK);
  ASSERT_EQ(zef_writer_add_bytes(writer, "data/empty", nullptr, 0, nullptr), ZEF_OK);
  ASSERT_EQ(zef_writer_add_folder(writer, "made", nullptr), ZEF_OK);
  ASSERT_EQ(zef_writer_add_link(writer, "made/link", "../run.sh", nullptr), ZEF_OK);
}

// What Python's zipfile finds: name, mode, size, flag bit 3, and the data's
// first bytes; one line an entry.
std::string PythonListing(const TempDir& dir, const std::string& archive) {
  const CommandResult run = RunPython(dir,
                                      "import sys, zipfile\n"
                                      "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                      "    assert z.testzip() is None\n"
                                      "    for i in z.infolist():\n"
                                      "        d = z.read(i)\n"
                                      "        print(i.filename, oct(i.external_attr >> 16),\n"
                                      "              len(d), i.flag_bits & 8, d[:9])\n",
                                      ShellQuote(archive));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return run.output;
}

std::string ExpectedListing(int descriptorFlag) {
  const std::string d = std::to_string(descriptorFlag);
  return "private/ 0o40700 0 " + d + " b''\n" +                     //
         "private/key 0o100600 7 " + d + " b'secret\\n'\n" +        //
         "run.sh 0o100755 18 " + d + " b'#!/bin/sh'\n" +            //
         "data/big.txt 0o100644 200000 " + d + " b'zzzzzzzzz'\n" +  //
         "data/stored.txt 0o100640 5 " + d + " b'as is'\n" +        //
         "data/empty 0o100644 0 " + d + " b''\n" +                  //
         "made/ 0o40755 0 " + d + " b''\n" +                        //
         "made/link 0o120777 9 " + d + " b'../run.sh'\n";
}

TEST(CWriterTest, AnArchiveBuiltIntoAPathIsReadByEveryPeer) {
  TempDir dir;
  MakeSources(dir);
  const std::string archive = dir / "out.zip";
  WriteFile(archive, "an older archive");
  zef_writer* raw = nullptr;
  int systemError = -1;
  ASSERT_EQ(zef_writer_open(archive.c_str(), nullptr, &raw, &systemError), ZEF_OK);
  EXPECT_EQ(systemError, 0);
  WriterPtr writer(raw);
  AddEntries(writer.get(), dir);
  // Until it is closed, the old archive is what the name holds.
  EXPECT_EQ(ReadFile(archive), "an older archive");
  ASSERT_EQ(zef_writer_close(writer.release()), ZEF_OK);

  EXPECT_EQ(PythonListing(dir, archive), ExpectedListing(0));
  if (MissingPeerCheckers().empty()) {
    EXPECT_EQ(PeerComplaints(archive), "");
  }

  // The UTC time is recorded: the entries interface gives it back.
  zef_archive* opened = nullptr;
  ASSERT_EQ(zef_open(archive.c_str(), &opened, nullptr), ZEF_OK);
  std::unique_ptr<zef_archive, ArchiveDeleter> read(opened);
  zef_entry_info info{};
  ASSERT_EQ(zef_entry_info_at(read.get(), 4, &info), ZEF_OK);
  EXPECT_EQ(info.has_utc_time, 1);
  EXPECT_EQ(info.utc_time, kOldTime);
  ASSERT_EQ(zef_entry_info_at(read.get(), 1, &info), ZEF_OK);
  EXPECT_EQ(info.utc_time, MtimeOf(dir / "src/private/key"));
}

// The sink of a stream: everything in one string, or a stop after limit bytes.
struct Sink {
  std::string bytes;
  size_t limit = std::string::npos;
  int calls = 0;
  static int Write(void* context, const void* data, size_t size) {
    Sink& sink = *static_cast<Sink*>(context);
    ++sink.calls;
    EXPECT_LE(size, 65536u);
    if (sink.bytes.size() + size > sink.limit) return 1;
    sink.bytes.append(static_cast<const char*>(data), size);
    return 0;
  }
};

TEST(CWriterTest, AnArchiveBuiltIntoAStreamNeverGoesBackAndIsReadByEveryPeer) {
  TempDir dir;
  MakeSources(dir);
  Sink sink;
  zef_writer* raw = nullptr;
  ASSERT_EQ(zef_writer_open_stream(&Sink::Write, &sink, nullptr, &raw), ZEF_OK);
  WriterPtr writer(raw);
  AddEntries(writer.get(), dir);
  ASSERT_EQ(zef_writer_close(writer.release()), ZEF_OK);
  const std::string archive = dir / "stream.zip";
  WriteFile(archive, sink.bytes);
  EXPECT_EQ(PythonListing(dir, archive), ExpectedListing(8));
  // The library reads its own streamed archives too.
  zef_archive* opened = nullptr;
  ASSERT_EQ(zef_open(archive.c_str(), &opened, nullptr), ZEF_OK);
  std::unique_ptr<zef_archive, ArchiveDeleter> read(opened);
  ASSERT_EQ(zef_entry_count(read.get()), 8u);
  for (uint64_t i = 0; i < 8; ++i) EXPECT_EQ(zef_entry_test(read.get(), i), ZEF_OK) << i;
  if (MissingPeerCheckers().empty()) {
    EXPECT_EQ(PeerComplaints(archive), "");
  }
  // A reader that cannot seek reads it too.
  if (HaveProgram("bsdtar")) {
    const CommandResult streamed =
        RunCommand("cat " + ShellQuote(archive) + " | bsdtar -xOf - data/stored.txt");
    EXPECT_EQ(streamed.output, "as is");
  }
}

TEST(CWriterTest, RefusedEntriesAddNothingAndTheWriterGoesOn) {
  TempDir dir;
  MakeSources(dir);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string archive = dir / "out.zip";
  zef_writer* raw = nullptr;
  ASSERT_EQ(zef_writer_open(archive.c_str(), nullptr, &raw, nullptr), ZEF_OK);
  WriterPtr writer(raw);
  ASSERT_EQ(zef_writer_add_bytes(writer.get(), "a.txt", "a", 1, nullptr), ZEF_OK);
  zef_entry_settings badLevel;
  zef_entry_settings_init(&badLevel);
  badLevel.level = 10;
  const struct {
    const char* what;
    int status;
    int got;
  } cases[] = {
      {"empty name", ZEF_ERR_NAME, zef_writer_add_bytes(writer.get(), "", "x", 1, nullptr)},
      {"absolute", ZEF_ERR_NAME, zef_writer_add_bytes(writer.get(), "/etc/x", "x", 1, nullptr)},
      {"climbs out", ZEF_ERR_NAME,
       zef_writer_add_bytes(writer.get(), "a/../../x", "x", 1, nullptr)},
      {"only ..", ZEF_ERR_NAME, zef_writer_add_folder(writer.get(), "..", nullptr)},
      {"too long", ZEF_ERR_NAME,
       zef_writer_add_bytes(writer.get(), std::string(65536, 'n').c_str(), "x", 1, nullptr)},
      {"name taken", ZEF_ERR_NAME_TAKEN,
       zef_writer_add_bytes(writer.get(), "a.txt", "y", 1, nullptr)},
      {"missing source", ZEF_ERR_NO_FILE,
       zef_writer_add_file(writer.get(), (dir / "nowhere").c_str(), "n", nullptr)},
      {"pipe", ZEF_ERR_SOURCE_KIND,
       zef_writer_add_file(writer.get(), (dir / "fifo").c_str(), "p", nullptr)},
      {"level", ZEF_ERR_ARGUMENT, zef_writer_add_bytes(writer.get(), "l", "x", 1, &badLevel)},
      {"null name", ZEF_ERR_ARGUMENT, zef_writer_add_folder(writer.get(), nullptr, nullptr)},
      {"empty link", ZEF_ERR_ARGUMENT, zef_writer_add_link(writer.get(), "l", "", nullptr)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.status) << c.what;
  ASSERT_EQ(zef_writer_add_bytes(writer.get(), "b.txt", "b", 1, nullptr), ZEF_OK);
  ASSERT_EQ(zef_writer_close(writer.release()), ZEF_OK);
  EXPECT_EQ(PythonListing(dir, archive), "a.txt 0o100644 1 0 b'a'\nb.txt 0o100644 1 0 b'b'\n");
}

TEST(CWriterTest, AbortAndFailedBuildsLeaveNothing) {
  TempDir dir;
  const std::string archive = dir / "out.zip";
  WriteFile(archive, "an older archive");
  zef_writer* raw = nullptr;
  ASSERT_EQ(zef_writer_open(archive.c_str(), nullptr, &raw, nullptr), ZEF_OK);
  ASSERT_EQ(zef_writer_add_bytes(raw, "a.txt", "a", 1, nullptr), ZEF_OK);
  zef_writer_abort(raw);
  EXPECT_EQ(ReadFile(archive), "an older archive");
  EXPECT_EQ(RunCommand("ls -A " + ShellQuote(dir.path())).output, "out.zip\n");

  zef_writer_options keep;
  zef_writer_options_init(&keep);
  keep.keep_existing = 1;
  EXPECT_EQ(zef_writer_open(archive.c_str(), &keep, &raw, nullptr), ZEF_ERR_EXISTS);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(zef_writer_open(dir.path().c_str(), nullptr, &raw, nullptr), ZEF_ERR_IS_FOLDER);
  zef_writer_options badLevel;
  zef_writer_options_init(&badLevel);
  badLevel.level = -1;
  EXPECT_EQ(zef_writer_open(archive.c_str(), &badLevel, &raw, nullptr), ZEF_ERR_ARGUMENT);
  EXPECT_EQ(zef_writer_close(nullptr), ZEF_ERR_ARGUMENT);

  // A sink that stops: that call answers so, the rest only abort.
  Sink sink;
  sink.limit = 70000;
  ASSERT_EQ(zef_writer_open_stream(&Sink::Write, &sink, nullptr, &raw), ZEF_OK);
  std::string noise(300000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) >> 3);
  zef_entry_settings stored;
  zef_entry_settings_init(&stored);
  stored.level = 0;
  EXPECT_EQ(zef_writer_add_bytes(raw, "n", noise.data(), noise.size(), &stored), ZEF_ERR_STOPPED);
  EXPECT_EQ(zef_writer_add_bytes(raw, "m", "m", 1, nullptr), ZEF_ERR_INCOMPLETE);
  EXPECT_EQ(zef_writer_close(raw), ZEF_ERR_INCOMPLETE);
  EXPECT_LE(sink.bytes.size(), 70000u);
}

// Appends to the source while the writer reads it, at a known point.
struct Grower {
  std::string path;
  bool grown = false;
  static void Progress(void* context, const char*, uint64_t done) {
    Grower& grower = *static_cast<Grower*>(context);
    if (grower.grown || done < 65536) return;
    grower.grown = true;
    FILE* file = std::fopen(grower.path.c_str(), "ab");
    std::fputs("more", file);
    std::fclose(file);
  }
};

TEST(CWriterTest, ASourceThatChangesWhileItIsReadIsSaidSoAndTheEntryStaysWhole) {
  TempDir dir;
  const std::string source = dir / "growing";
  WriteFile(source, std::string(200000, 'g'));
  Grower grower{source};
  zef_writer_options options;
  zef_writer_options_init(&options);
  options.progress = &Grower::Progress;
  options.context = &grower;
  zef_writer* raw = nullptr;
  const std::string archive = dir / "out.zip";
  ASSERT_EQ(zef_writer_open(archive.c_str(), &options, &raw, nullptr), ZEF_OK);
  EXPECT_EQ(zef_writer_add_file(raw, source.c_str(), "growing", nullptr), ZEF_ERR_SOURCE_CHANGED);
  EXPECT_TRUE(grower.grown);
  ASSERT_EQ(zef_writer_close(raw), ZEF_OK);
  // What was read, and the CRC of that.
  EXPECT_EQ(PythonListing(dir, archive), "growing 0o100644 200000 0 b'ggggggggg'\n");
}

// Cuts the source short while the writer reads it, after its first piece.
struct Shrinker {
  std::string path;
  bool cut = false;
  static void Progress(void* context, const char*, uint64_t done) {
    Shrinker& shrinker = *static_cast<Shrinker*>(context);
    if (shrinker.cut || done < 65536) return;
    shrinker.cut = true;
    truncate(shrinker.path.c_str(), 100000);
  }
};

enum class Change { kNone, kGrow, kShrink };

// A change is seen wherever the read is when it happens, on one thread or
// several; a file that ends where it was examined is no change.
TEST(CWriterTest, ASourceThatGrowsOrShrinksWhileItIsReadIsSaidSoOnAnyThreadCount) {
  const struct {
    const char* how;
    unsigned threads;
    Change change;
    size_t size;  // of the file when it is examined
    int status;
    const char* listing;
  } cases[] = {
      {"grows, 1 thread", 1, Change::kGrow, 200000, ZEF_ERR_SOURCE_CHANGED,
       "f 0o100644 200000 0 b'ggggggggg'\n"},
      {"grows, 4 threads", 4, Change::kGrow, 200000, ZEF_ERR_SOURCE_CHANGED,
       "f 0o100644 200000 0 b'ggggggggg'\n"},
      {"shrinks, 1 thread", 1, Change::kShrink, 200000, ZEF_ERR_SOURCE_CHANGED,
       "f 0o100644 100000 0 b'ggggggggg'\n"},
      {"shrinks, 4 threads", 4, Change::kShrink, 200000, ZEF_ERR_SOURCE_CHANGED,
       "f 0o100644 100000 0 b'ggggggggg'\n"},
      // Read in one piece: the end of the file comes with the data.
      {"stays, one piece", 4, Change::kNone, 60000, ZEF_OK, "f 0o100644 60000 0 b'ggggggggg'\n"},
      {"stays, a full small block", 1, Change::kNone, 65536, ZEF_OK,
       "f 0o100644 65536 0 b'ggggggggg'\n"},
      {"stays, one byte more", 1, Change::kNone, 65537, ZEF_OK,
       "f 0o100644 65537 0 b'ggggggggg'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempDir dir;
    const std::string source = dir / "f";
    WriteFile(source, std::string(c.size, 'g'));
    Grower grower{source};
    Shrinker shrinker{source};
    zef_writer_options options;
    zef_writer_options_init(&options);
    options.threads = c.threads;
    if (c.change == Change::kGrow) {
      options.progress = &Grower::Progress;
      options.context = &grower;
    } else if (c.change == Change::kShrink) {
      options.progress = &Shrinker::Progress;
      options.context = &shrinker;
    }
    zef_writer* raw = nullptr;
    const std::string archive = dir / "out.zip";
    ASSERT_EQ(zef_writer_open(archive.c_str(), &options, &raw, nullptr), ZEF_OK);
    EXPECT_EQ(zef_writer_add_file(raw, source.c_str(), "f", nullptr), c.status);
    ASSERT_EQ(zef_writer_close(raw), ZEF_OK);
    EXPECT_EQ(PythonListing(dir, archive), c.listing);
  }
}

// Programs keep their execute bits wherever they come from; a mode given
// for the entry is taken as it is.
TEST(CWriterTest, ProgramNamesGetTheExecuteBits) {
  TempDir dir;
  const struct {
    const char* name;
    uint32_t given;  // the entry's settings.mode
    const char* stored;
  } cases[] = {
      {"tool.exe", 0, "0o100744"}, {"SETUP.BAT", 0, "0o100744"}, {"lib.Dll", 0, "0o100744"},
      {"x.btm", 0, "0o100744"},    {"exe", 0, "0o100644"},       {"a.exe.txt", 0, "0o100644"},
      {"y.cmd", 0600, "0o100600"},
  };
  const std::string archive = dir / "out.zip";
  zef_writer* raw = nullptr;
  ASSERT_EQ(zef_writer_open(archive.c_str(), nullptr, &raw, nullptr), ZEF_OK);
  WriterPtr writer(raw);
  std::string expected;
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    WriteFile(path, "x");
    chmod(path.c_str(), 0644);
    zef_entry_settings settings;
    zef_entry_settings_init(&settings);
    settings.mode = c.given;
    if (c.given == 0) chmod(path.c_str(), 0644);
    ASSERT_EQ(zef_writer_add_file(writer.get(), path.c_str(), c.name, &settings), ZEF_OK);
    expected += std::string(c.name) + " " + c.stored + " 1 0 b'x'\n";
  }
  ASSERT_EQ(zef_writer_close(writer.release()), ZEF_OK);
  // 0644 and the three execute bits.
  for (size_t at; (at = expected.find("0o100744")) != std::string::npos;)
    expected.replace(at, 8, "0o100755");
  EXPECT_EQ(PythonListing(dir, archive), expected);
}

// The system's error number behind a failure reaches the host, and is 0
// after a call that succeeds.
TEST(CWriterTest, TheSystemErrorOfAFailureIsHandedOut) {
  TempDir dir;
  int systemError = -1;
  zef_writer_options options;
  zef_writer_options_init(&options);
  options.system_error = &systemError;
  zef_writer* raw = nullptr;
  // /dev/full takes the archive in place and refuses every byte.
  ASSERT_EQ(zef_writer_open("/dev/full", &options, &raw, nullptr), ZEF_OK);
  WriterPtr writer(raw);
  const std::string noise(1 << 20, 'n');
  int status = zef_writer_add_bytes(writer.get(), "n", noise.data(), noise.size(), nullptr);
  if (status == ZEF_OK) {
    EXPECT_EQ(systemError, 0);
    status = zef_writer_close(writer.release());
  }
  EXPECT_EQ(status, ZEF_ERR_WRITE);
  EXPECT_EQ(systemError, ENOSPC);

  WriteFile(dir / "secret", "s");
  chmod((dir / "secret").c_str(), 0600);
  chmod(dir.path().c_str(), 0777);
  const std::string archive = dir / "out.zip";
  const std::string report = RunUnprivileged([&] {
    int error = -1;
    zef_writer_options unprivileged;
    zef_writer_options_init(&unprivileged);
    unprivileged.system_error = &error;
    zef_writer* opened = nullptr;
    if (zef_writer_open(archive.c_str(), &unprivileged, &opened, nullptr) != ZEF_OK)
      return std::string("open failed");
    const int added = zef_writer_add_file(opened, (dir / "secret").c_str(), "secret", nullptr);
    std::string result = std::to_string(added) + " " + std::to_string(error);
    zef_writer_add_bytes(opened, "a", "a", 1, nullptr);
    result += " " + std::to_string(error);
    zef_writer_abort(opened);
    return result;
  });
  if (report == "skip") GTEST_SKIP() << "cannot drop to an unprivileged user";
  EXPECT_EQ(report, std::to_string(ZEF_ERR_CANNOT_OPEN) + " " + std::to_string(EACCES) + " 0");
}

// A folder that takes no new file: with rewrite_in_place the file under the
// name is written where it is, and emptied when the build fails; without,
// the open is refused and the file stays.
TEST(CWriterTest, AFileInAFolderThatTakesNoNewFileIsRewrittenInPlaceWhenAsked) {
  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  MakeDirs(dir / "locked");
  const std::string archive = dir / "locked/out.zip";
  WriteFile(archive, "an older archive");
  chmod(archive.c_str(), 0666);
  chmod((dir / "locked").c_str(), 0555);
  const std::string report = RunUnprivileged([&] {
    zef_writer_options options;
    zef_writer_options_init(&options);
    zef_writer* raw = nullptr;
    std::string result = std::to_string(zef_writer_open(archive.c_str(), &options, &raw, nullptr));
    result += "|" + ReadFile(archive);
    options.rewrite_in_place = 1;
    if (zef_writer_open(archive.c_str(), &options, &raw, nullptr) != ZEF_OK) return result;
    zef_writer_add_bytes(raw, "a.txt", "a", 1, nullptr);
    zef_writer_abort(raw);
    result += "|" + ReadFile(archive);
    if (zef_writer_open(archive.c_str(), &options, &raw, nullptr) != ZEF_OK) return result;
    zef_writer_add_bytes(raw, "a.txt", "a", 1, nullptr);
    result += "|" + std::to_string(zef_writer_close(raw));
    return result;
  });
  chmod((dir / "locked").c_str(), 0755);
  if (report == "skip") GTEST_SKIP() << "cannot drop to an unprivileged user";
  EXPECT_EQ(report, std::to_string(ZEF_ERR_WRITE) + "|an older archive||" + std::to_string(ZEF_OK));
  EXPECT_EQ(PythonListing(dir, archive), "a.txt 0o100644 1 0 b'a'\n");
  EXPECT_EQ(RunCommand("ls -A " + ShellQuote(dir / "locked")).output, "out.zip\n");
}

// A FIFO under the path, or /dev/stdout when it is a pipe, takes the archive
// in order as it is made (a pipe has no offsets to write at): the reader
// at the other end gets an archive every peer reads.
TEST(CWriterTest, APipeUnderThePathTakesTheArchiveInOrder) {
  TempDir dir;
  MakeSources(dir);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string at = "cd " + ShellQuote(dir.path()) + " && ";
  const struct {
    const char* path;
    bool asStandardOutput;  // the path is reached through the child's stdout
  } cases[] = {{"fifo", false}, {"/dev/stdout", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::remove((dir / "got.zip").c_str());
    FILE* reader = popen((at + "cat fifo > got.zip").c_str(), "r");
    ASSERT_NE(reader, nullptr);
    int saved = -1;
    if (c.asStandardOutput) {
      // The child's standard output is the FIFO for the time of the build.
      std::fflush(stdout);
      saved = dup(1);
      const int fifo = open((dir / "fifo").c_str(), O_WRONLY);
      ASSERT_GE(fifo, 0);
      dup2(fifo, 1);
      close(fifo);
    }
    zef_writer* raw = nullptr;
    const std::string path = c.asStandardOutput ? c.path : dir / c.path;
    const int opened = zef_writer_open(path.c_str(), nullptr, &raw, nullptr);
    int closed = opened;
    if (opened == ZEF_OK) {
      AddEntries(raw, dir);
      closed = zef_writer_close(raw);
    }
    if (c.asStandardOutput) {
      dup2(saved, 1);
      close(saved);
    }
    pclose(reader);
    EXPECT_EQ(opened, ZEF_OK);
    EXPECT_EQ(closed, ZEF_OK);
    EXPECT_EQ(PythonListing(dir, dir / "got.zip"), ExpectedListing(8));
    if (MissingPeerCheckers().empty()) {
      EXPECT_EQ(PeerComplaints(dir / "got.zip"), "");
    }
  }
  EXPECT_FALSE(std::filesystem::exists("/dev/stdout.zef"));
}

}  // namespace
}  // namespace zef::test
