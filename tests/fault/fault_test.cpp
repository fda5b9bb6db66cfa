// What a real disk does to a build or an extraction: it fills up, sources
// change while they are read, the archive is cut short while it is open,
// and a target refuses to be replaced.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "create/build_helpers.h"
#include "create/copy_source.h"
#include "support/channel_capture.h"
#include "support/file_size_limit.h"
#include "support/test_support.h"
#include "zefarchiver/reader.h"
#include "zefarchiver/writer.h"

namespace zef {
namespace {

using test::ChannelCapture;
using test::NamesIn;
using test::PathExists;
using test::ReadFile;
using test::RunCommand;
using test::ScopedChdir;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

using test::ScopedFileSizeLimit;

// Bytes that deflate hardly shrinks, so the archive grows with the source.
std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 23);
  }
  return bytes;
}

// Longer than the entries the writer holds whole until their close, so
// that the data reaches the archive while it is read.
constexpr size_t kStreamedSize = 1300000;

bool Create(const std::string& archive, const std::vector<std::string>& sources) {
  std::vector<const char*> paths;
  for (const std::string& s : sources) paths.push_back(s.c_str());
  return zefCreateZipFile(archive.c_str(), paths.data(), paths.data(),
                          static_cast<int32_t>(paths.size()));
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  const test::CommandResult r = RunCommand("ls -A " + ShellQuote(folder));
  size_t start = 0;
  while (start < r.output.size()) {
    const size_t end = r.output.find('\n', start);
    names.push_back(r.output.substr(start, end - start));
    start = end == std::string::npos ? r.output.size() : end + 1;
  }
  return names;
}

// A full disk is the archive's failure: its name and the system's reason
// (a file size limit stands for the full disk here).
const std::string kTooLarge = "System error text: 'File too large'\n";
const std::string kClosingFailed = "Error in closing 'app.zef'\n" + kTooLarge;
const std::string kWritingFailed = "Error in writing 'app.zef'\n" + kTooLarge + kClosingFailed;

TEST(FaultBuildTest, DiskFullWhileTheArchiveIsWritten) {
  // The whole archive's size, then limits inside the first entry's data,
  // inside the second's and at the end, where the central directory goes.
  rlim_t whole = 0;
  {
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("a.bin", Noise(kStreamedSize, 1));
    WriteFile("b.bin", Noise(kStreamedSize, 2));
    ASSERT_TRUE(Create("app.zef", {"a.bin", "b.bin"}));
    whole = static_cast<rlim_t>(ReadFile("app.zef").size());
  }
  const struct {
    rlim_t limit;
    std::string errors;
  } cases[] = {
      {1000, kWritingFailed},
      {kStreamedSize + 300000, kWritingFailed},
      {whole - 30, kClosingFailed},
  };
  for (const auto& c : cases) {
    const rlim_t limit = c.limit;
    for (const bool oldArchive : {false, true}) {
      TempDir dir;
      ScopedChdir cd(dir.path());
      WriteFile("a.bin", Noise(kStreamedSize, 1));
      WriteFile("b.bin", Noise(kStreamedSize, 2));
      if (oldArchive) WriteFile("app.zef", "the archive of yesterday");
      ChannelCapture capture;
      bool built;
      {
        ScopedFileSizeLimit full(limit);
        built = Create("app.zef", {"a.bin", "b.bin"});
      }
      SCOPED_TRACE(testing::Message() << "limit " << limit << ", old archive " << oldArchive);
      EXPECT_FALSE(built);
      EXPECT_EQ(capture.ErrorText(), c.errors);
      // Nothing partly written under the name, no working file left over,
      // and an archive that was there before is kept as it was.
      const std::vector<std::string> expected =
          oldArchive ? std::vector<std::string>{"a.bin", "app.zef", "b.bin"}
                     : std::vector<std::string>{"a.bin", "b.bin"};
      EXPECT_EQ(Names(dir.path()), expected);
      if (oldArchive) {
        EXPECT_EQ(ReadFile("app.zef"), "the archive of yesterday");
      }
    }
  }
}

// A folder that takes no new file: the build rewrites an archive the
// process may write in place. When the disk fills, the folder refuses the
// removal too; the file is left empty, so nothing partly written stays
// under the name. The old archive is lost, as it was truncated when the
// build opened it. The build runs as an ordinary user, for whom the
// folder's permission bits apply.
TEST(FaultBuildTest, DiskFullWhileAnArchiveIsRewrittenInPlace) {
  const struct {
    rlim_t limit;
    bool built;
    std::string errors;
  } cases[] = {
      {RLIM_INFINITY, true, ""},
      {1000, false,
       "Error in writing 'ro/app.zef'\n" + kTooLarge + "Error in closing 'ro/app.zef'\n" +
           kTooLarge},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    chmod(dir.path().c_str(), 0755);
    WriteFile("a.bin", Noise(kStreamedSize, 1));
    test::MakeDirs("ro");
    WriteFile("ro/app.zef", "the archive of yesterday");
    chmod("ro/app.zef", 0666);
    chmod("ro", 0555);
    const std::string report = test::RunUnprivileged([&] {
      ChannelCapture capture;
      bool built;
      {
        ScopedFileSizeLimit full(c.limit);
        built = Create("ro/app.zef", {"a.bin"});
      }
      return std::to_string(built) + "|" + capture.ErrorText();
    });
    chmod("ro", 0755);
    if (report == "skip") GTEST_SKIP() << "cannot drop to an unprivileged user";
    SCOPED_TRACE(testing::Message() << "limit " << c.limit);
    EXPECT_EQ(report, std::to_string(c.built) + "|" + c.errors);
    EXPECT_EQ(Names("ro"), std::vector<std::string>{"app.zef"});
    if (c.built) {
      EXPECT_EQ(RunCommand("unzip -tq ro/app.zef").exitCode, 0);
    } else {
      EXPECT_EQ(ReadFile("ro/app.zef"), "");
    }
  }
}

// A full disk while the second source goes in. When it shows at the
// entry's close, the message names the source with '/' separators; when it
// shows while the data is written, as the caller's map holds it. Nothing is
// left either way.
TEST(FaultBuildTest, DiskFullNamesTheArchiveOrTheEntryWithTheReason) {
  const struct {
    size_t secondSize;
    std::string errors;
  } cases[] = {
      // The first entry fits the archive file's buffer; the second
      // overflows it only with the rest of its data, flushed at its close
      // (or, when the writer holds it whole, written only then).
      {70000, "Error in closing 'in/b.bin' in the zipfile.\n" + kTooLarge + kClosingFailed},
      {kStreamedSize, kWritingFailed},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    test::MakeDirs("in");
    WriteFile("in/a.bin", Noise(5000, 1));
    WriteFile("in/b.bin", Noise(c.secondSize, 2));
    ChannelCapture capture;
    bool built;
    {
      ScopedFileSizeLimit full(1000);
      built = Create("app.zef", {"in\\a.bin", "in\\b.bin"});
    }
    SCOPED_TRACE(c.secondSize);
    EXPECT_FALSE(built);
    EXPECT_EQ(capture.ErrorText(), c.errors);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"in"});
  }
}

// Runs change once, from inside the build's copy loop, as soon as at least
// after bytes of a source have been read; the point is known, not timed.
class ChangeWhileRead {
 public:
  ChangeWhileRead(uint64_t after, std::function<void()> change) {
    after_ = after;
    change_ = std::move(change);
    readWhenChanged_ = 0;
    testOnlyAfterSourcePiece = &AfterPiece;
  }
  ~ChangeWhileRead() {
    testOnlyAfterSourcePiece = nullptr;
    change_ = nullptr;
  }
  ChangeWhileRead(const ChangeWhileRead&) = delete;
  ChangeWhileRead& operator=(const ChangeWhileRead&) = delete;
  // The bytes of the source read when the change was made; 0 when it never was.
  uint64_t readWhenChanged() const { return readWhenChanged_; }

 private:
  static void AfterPiece(uint64_t bytesRead) {
    if (!change_ || bytesRead < after_) return;
    readWhenChanged_ = bytesRead;
    const std::function<void()> change = std::move(change_);
    change_ = nullptr;
    change();
  }

  static inline uint64_t after_ = 0;
  static inline std::function<void()> change_;
  static inline uint64_t readWhenChanged_ = 0;
};

// The source is cut short, grows or is unlinked after its first piece has
// been read. The archive is whole either way: the entry holds the bytes
// that were read, with their own size and CRC.
TEST(FaultBuildTest, SourceChangingWhileItIsRead) {
  if (!test::HaveProgram("unzip")) GTEST_SKIP() << "unzip missing";
  constexpr size_t kShrunkSize = 1 << 20;
  const std::string added = "more at the end";
  enum class Change { Shrink, Grow, Vanish };
  for (const Change change : {Change::Shrink, Change::Grow, Change::Vanish}) {
    SCOPED_TRACE(static_cast<int>(change));
    TempDir dir;
    ScopedChdir cd(dir.path());
    const std::string original = Noise(4u << 20, 3);
    WriteFile("big.bin", original);
    ChangeWhileRead changer(1, [change, &added] {
      if (change == Change::Shrink) {
        EXPECT_EQ(truncate("big.bin", kShrunkSize), 0);
      } else if (change == Change::Grow) {
        FILE* f = std::fopen("big.bin", "ab");
        ASSERT_NE(f, nullptr);
        std::fputs(added.c_str(), f);
        std::fclose(f);
      } else {
        EXPECT_EQ(unlink("big.bin"), 0);
      }
    });
    ChannelCapture capture;
    const bool built = Create("app.zef", {"big.bin"});
    EXPECT_TRUE(built) << capture.ErrorText();
    const uint64_t readWhenChanged = changer.readWhenChanged();
    ASSERT_GT(readWhenChanged, 0u) << "the source was never changed";
    ASSERT_LT(readWhenChanged, kShrunkSize) << "the change came too late to test anything";
    const test::CommandResult check = RunCommand("unzip -tq app.zef");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    ASSERT_EQ(RunCommand("unzip -qo app.zef big.bin -d out").exitCode, 0);
    const std::string stored = ReadFile("out/big.bin");
    if (change == Change::Shrink) {
      EXPECT_EQ(stored, original.substr(0, kShrunkSize));
    } else if (change == Change::Grow) {
      EXPECT_EQ(stored, original + added);
    } else {
      EXPECT_EQ(stored, original);  // the open source is still read whole
    }
  }
}

// A source removed while the build reads the one before it is gone when
// its turn comes: it is skipped without a message, and the archive holds
// the others.
TEST(FaultBuildTest, SourceThatVanishesBeforeItsTurnIsSkipped) {
  if (!test::HaveProgram("unzip")) GTEST_SKIP() << "unzip missing";
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("a.bin", Noise(1u << 20, 5));
  WriteFile("b.txt", "removed while a.bin is read");
  ChangeWhileRead remover(1, [] { EXPECT_EQ(unlink("b.txt"), 0); });
  ChannelCapture capture;
  const bool built = Create("app.zef", {"a.bin", "b.txt"});
  ASSERT_GT(remover.readWhenChanged(), 0u) << "b.txt was never removed";
  EXPECT_TRUE(built);
  EXPECT_EQ(capture.ErrorText(), "");
  const test::CommandResult listing = RunCommand("unzip -Z1 app.zef");
  EXPECT_EQ(listing.output, "a.bin\n");
  EXPECT_EQ(RunCommand("unzip -tq app.zef").exitCode, 0);
}

std::string MakeArchive(const std::string& dir) {
  test::MakeDirs(dir + "/src");
  WriteFile(dir + "/src/1.txt", std::string(5000, '1'));
  WriteFile(dir + "/src/2.bin", Noise(300000, 4));
  WriteFile(dir + "/src/3.txt", "three");
  ScopedChdir cd(dir);
  EXPECT_TRUE(Create("in.zef", {"src/1.txt", "src/2.bin", "src/3.txt"}));
  return dir + "/in.zef";
}

TEST(FaultExtractTest, DiskFullPartWayThroughTheWalk) {
  TempDir dir;
  const std::string archive = MakeArchive(dir.path());
  test::MakeDirs(dir / "out/src");
  WriteFile(dir / "out/src/2.bin", "kept: the new file could not be written whole");
  WriteFile(dir / "out/src/3.txt", "kept: the walk stops before it");
  WriteFile(dir / "out/other.txt", "not in the archive");
  ChannelCapture capture;
  std::unique_ptr<ZEFArchReader> reader(getZipReader());
  int32_t result;
  {
    ScopedFileSizeLimit full(100000);
    result = reader->ExtractAllTo(archive.c_str(), (dir / "out").c_str());
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(capture.ErrorText(), "Error in writing extracted file\n");
  EXPECT_EQ(ReadFile(dir / "out/src/1.txt"), std::string(5000, '1'));
  // The file being written when the disk filled is not left; the one that
  // had its name stays as it was.
  EXPECT_EQ(ReadFile(dir / "out/src/2.bin"), "kept: the new file could not be written whole");
  EXPECT_EQ(NamesIn(dir / "out/src"), (std::vector<std::string>{"1.txt", "2.bin", "3.txt"}));
  EXPECT_EQ(ReadFile(dir / "out/src/3.txt"), "kept: the walk stops before it");
  EXPECT_EQ(ReadFile(dir / "out/other.txt"), "not in the archive");
}

TEST(FaultExtractTest, ArchiveCutShortWhileItIsOpen) {
  // The reader keeps the archive open between calls; the file is cut after
  // the first entry was extracted: inside the second entry's data, inside
  // its local header, inside the third one's.
  TempDir probe;
  const std::string sample = ReadFile(MakeArchive(probe.path()));
  const long two = static_cast<long>(sample.find("src/2.bin"));
  const long three = static_cast<long>(sample.find("src/3.txt"));
  const struct {
    const char* entry;
    long keep;
  } cuts[] = {{"src/2.bin", two + 9 + 1000}, {"src/2.bin", two - 10}, {"src/3.txt", three}};
  for (const auto& cut : cuts) {
    TempDir dir;
    const std::string archive = MakeArchive(dir.path());
    ChannelCapture capture;
    std::unique_ptr<ZEFArchReader> reader(getZipReader());
    ASSERT_EQ(reader->OpenInFolder(archive.c_str(), (dir / "out/").c_str(), true, true), 0);
    ASSERT_EQ(reader->ExtractEntry("src/1.txt", false), 0);
    ASSERT_EQ(truncate(archive.c_str(), cut.keep), 0);
    SCOPED_TRACE(testing::Message() << cut.entry << " cut at " << cut.keep);
    // Every cut takes the central directory with it, but the reader read
    // the directory once, at open: the entry is still found, and its data,
    // now cut away, fails to read. The walk stops at the same entry.
    EXPECT_EQ(reader->ExtractEntry(cut.entry, false), 1);
    EXPECT_EQ(capture.ErrorText().rfind("Error\nwith zipfile in ", 0), 0u) << capture.ErrorText();
    capture.Clear();
    // -1 for a read that failed, -103 for a local header that is gone.
    const int32_t all = reader->ExtractAll(false);
    EXPECT_TRUE(all == -1 || all == -103) << all;
    EXPECT_EQ(capture.ErrorText().rfind("Error\nwith zipfile in ", 0), 0u) << capture.ErrorText();
    // The listing comes from the index, from the current entry on, and
    // answers 0, as it always does.
    capture.Clear();
    EXPECT_EQ(reader->List(false), 0);
    EXPECT_NE(capture.OutputText().find(cut.entry), std::string::npos);
    reader->Close();
    EXPECT_EQ(ReadFile(dir / "out/src/1.txt"), std::string(5000, '1'));
  }
}

// Truncates the archive when the overwrite question is asked (the entry is
// open by then, its data not yet read) and answers it with 'y', pushed back
// into standard input for the question's read.
class CutAtTheQuestion {
 public:
  CutAtTheQuestion(std::string archive, long keep) : archive_(std::move(archive)), keep_(keep) {
    set_zefarchiver_error_handler([this](const char* text) {
      const std::string message(text);
      if (message.find("Overwrite ?") != std::string::npos) {
        EXPECT_EQ(truncate(archive_.c_str(), keep_), 0);
        EXPECT_EQ(std::ungetc('y', stdin), 'y');
      } else {
        errors_ += message;
      }
      return 0;
    });
  }
  ~CutAtTheQuestion() {
    set_zefarchiver_error_handler([](const char*) { return 0; });
  }
  CutAtTheQuestion(const CutAtTheQuestion&) = delete;
  CutAtTheQuestion& operator=(const CutAtTheQuestion&) = delete;
  // What was reported besides the question.
  const std::string& errors() const { return errors_; }

 private:
  std::string archive_;
  long keep_;
  std::string errors_;
};

TEST(FaultExtractTest, ArchiveCutShortWhileAnEntryIsRead) {
  if (!test::HaveProgram("zip")) GTEST_SKIP() << "zip missing";
  // 2.bin is 300000 bytes that deflate cannot shrink; the cut leaves its
  // local header and the first bytes of its data, stored or deflated.
  for (const int level : {6, 0}) {
    TempDir dir;
    test::MakeDirs(dir / "src");
    const std::string original = Noise(300000, 4);
    WriteFile(dir / "src/2.bin", original);
    {
      ScopedChdir cd(dir.path());
      const std::string command = "zip -q -" + std::to_string(level) + " in.zef src/2.bin";
      ASSERT_EQ(RunCommand(command).exitCode, 0);
    }
    const std::string archive = dir / "in.zef";
    // The data follows the first local header, its name and its extra field.
    const std::string bytes = ReadFile(archive);
    const auto field = [&bytes](size_t at) {
      return static_cast<long>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const long data = 30 + field(26) + field(28);
    test::MakeDirs(dir / "out/src");
    WriteFile(dir / "out/src/2.bin", "old");
    SCOPED_TRACE(testing::Message() << "level " << level);
    std::unique_ptr<ZEFArchReader> reader(getZipReader());
    ASSERT_EQ(reader->OpenInFolder(archive.c_str(), (dir / "out/").c_str(), false, true), 0);
    int32_t result;
    std::string errors;
    {
      CutAtTheQuestion cut(archive, data + 1000);
      result = reader->ExtractEntry("src/2.bin", false);
      errors = cut.errors();
    }
    reader->Close();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(errors, "Error\nwith zipfile in unzReadCurrentFile\n");
    // What was read is not left; the target stays as it was.
    EXPECT_EQ(ReadFile(dir / "out/src/2.bin"), "old");
    EXPECT_EQ(NamesIn(dir / "out/src"), std::vector<std::string>{"2.bin"});
  }
}

TEST(FaultExtractTest, TargetThatCannotBeReplacedIsKept) {
  TempDir dir;
  const std::string archive = MakeArchive(dir.path());
  test::MakeDirs(dir / "out/src");
  const std::string target = dir / "out/src/3.txt";
  WriteFile(target, "immutable");
  if (RunCommand("chattr +i " + ShellQuote(target)).exitCode != 0) {
    GTEST_SKIP() << "chattr +i is not available here";
  }
  ChannelCapture capture;
  std::unique_ptr<ZEFArchReader> reader(getZipReader());
  const int32_t result = reader->ExtractAllTo(archive.c_str(), (dir / "out").c_str());
  RunCommand("chattr -i " + ShellQuote(target));
  EXPECT_EQ(result, -1000);
  const std::string errors = capture.ErrorText();
  EXPECT_NE(errors.find("Failed to remove \n '"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Error opening '"), std::string::npos) << errors;
  EXPECT_EQ(ReadFile(target), "immutable");
  EXPECT_EQ(ReadFile(dir / "out/src/1.txt"), std::string(5000, '1'));
}

}  // namespace
}  // namespace zef
