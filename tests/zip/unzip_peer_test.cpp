// UnzipArchive against archives written by Info-ZIP zip and Python's zipfile.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zip/zip_test_util.h"

namespace zef::test {
namespace {

// Source files of different shapes: empty, tiny, text, more than one input
// buffer, and a file in a sub-folder.
std::map<std::string, std::string> SampleFiles() {
  // The map is keyed by name, so comparing it with what the reader gives back ignores the order in
  // which the archive lists its entries. The two PatternData samples use different seeds, 1 and 2,
  // so mixing them up would show.
  return {
      {"empty.txt", ""},
      {"one.bin", "x"},
      {"readme.txt", std::string(5000, 'r') + "end\n"},
      {"big.bin", PatternData(300000, 1)},
      {"sub/inner.dat", PatternData(40000, 2)},
  };
}

// The folder src/sub is made first so that "sub/inner.dat" has somewhere to go. Everything lands
// below src/, which keeps the archive, written beside it, out of the tree that zip packs.
void WriteSampleFiles(const TempDir& dir, const std::map<std::string, std::string>& files) {
  MakeDirs(dir / "src/sub");
  for (const auto& [name, data] : files) WriteFile(dir / ("src/" + name), data);
}

// Every file entry of the archive, name to data; folders are left out.
std::map<std::string, std::string> ReadFileEntries(const std::string& path,
                                                   uint32_t pieceSize = 8192) {
  // EXPECT is used rather than ASSERT because a gtest ASSERT can only return from a void function.
  // After a failure the walk goes on, and the caller's map comparison fails as well.
  UnzipArchive archive;
  EXPECT_TRUE(archive.Open(path.c_str()));
  std::map<std::string, std::string> result;
  for (const ReadBack& entry : ReadAllEntries(archive, pieceSize)) {
    EXPECT_EQ(entry.openStatus, ZipStatus::kOk) << entry.name;
    EXPECT_EQ(entry.readStatus, ZipStatus::kOk) << entry.name;
    EXPECT_EQ(entry.closeStatus, ZipStatus::kOk) << entry.name;
    EXPECT_EQ(entry.remaining, 0u) << entry.name;
    // zip -r adds an entry "sub/" for the folder. Names ending in a slash are dropped so that the
    // result can equal SampleFiles(), which lists plain files.
    if (!entry.name.empty() && entry.name.back() != '/') result[entry.name] = entry.data;
  }
  EXPECT_EQ(archive.Close(), ZipStatus::kOk);
  return result;
}

// One archive to build and read. The options text is pasted unquoted into the shell command,
// stubSize is the number of bytes put in front of the finished archive (0 for none), and label
// doubles as the test name, so it must be unique and hold only letters, digits and underscores.
struct InfoZipCase {
  const char* label;
  const char* options;
  bool withComment;
  size_t stubSize;
};

// gtest finds this by argument-dependent lookup and prints the label in failure messages; without
// it the parameter would appear as a dump of raw bytes.
void PrintTo(const InfoZipCase& c, std::ostream* out) { *out << c.label; }

class InfoZipPeer : public ::testing::TestWithParam<InfoZipCase> {};

TEST_P(InfoZipPeer, EntriesReadBackByteIdentical) {
  if (!HaveProgram("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
  const InfoZipCase& c = GetParam();
  TempDir dir;
  const auto files = SampleFiles();
  WriteSampleFiles(dir, files);
  const std::string zipped = dir / "peer.zip";
  // Running inside src makes the stored names relative, such as "sub/inner.dat", and so equal to
  // the map keys. -X leaves out the extra file attributes.
  const CommandResult made = RunCommand("cd " + ShellQuote(dir / "src") + " && zip -q -r -X " +
                                        c.options + " " + ShellQuote(zipped) + " .");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // zip -z takes the comment from standard input. The line end added by echo is not part of it, so
  // 18 characters are expected below.
  if (c.withComment) {
    const CommandResult commented =
        RunCommand("echo 'an archive comment' | zip -q -z " + ShellQuote(zipped));
    ASSERT_EQ(commented.exitCode, 0) << commented.output;
  }
  std::string path = zipped;
  // With 12345 bytes in front, a local header recorded at offset 0 really stands at 12345, and the
  // reader has to work out that shift by itself.
  if (c.stubSize > 0) {
    // Leading data without adjusting the offsets, like a self-extractor stub.
    path = dir / "stubbed.zip";
    WriteFile(path, PatternData(c.stubSize, 9) + ReadFile(zipped));
  }

  // The default pieces of 8192 bytes split the 300000-byte sample over 37 reads; 1 << 20 is larger
  // than every sample, so a whole entry fits in one request.
  EXPECT_EQ(ReadFileEntries(path), files);
  EXPECT_EQ(ReadFileEntries(path, 1), files) << "reading one byte at a time";
  EXPECT_EQ(ReadFileEntries(path, 1u << 20), files) << "reading in one large piece";

  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(path.c_str()));
  ZipGlobalInfo info;
  EXPECT_EQ(archive.GetGlobalInfo(&info), ZipStatus::kOk);
  // Five samples and "sub/" make 6; zip writes no entry for "." itself.
  EXPECT_EQ(info.entryCount, files.size() + 1) << "the files and the folder sub/";
  EXPECT_EQ(info.commentSize, c.withComment ? std::string("an archive comment").size() : 0u);
}

// The last case combines a stub with a comment, so the offsets are shifted and the end record does
// not end the file, both at once.
INSTANTIATE_TEST_SUITE_P(Archives, InfoZipPeer,
                         ::testing::Values(InfoZipCase{"stored", "-0", false, 0},
                                           InfoZipCase{"deflated", "-6", false, 0},
                                           InfoZipCase{"best", "-9", true, 0},
                                           InfoZipCase{"stub", "-6", true, 12345}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(PythonPeer, SeekableAndStreamedArchivesReadBack) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  // The streamed archive goes through a non-seekable pipe, so zipfile sets
  // flag bit 3 and writes data descriptors after the entries.
  const std::string script = R"(
import random, subprocess, sys, zipfile
random.seed(5)
files = {
    'a.txt': b'hello world\n' * 100,
    'empty': b'',
    'dir/noise.bin': bytes(random.getrandbits(8) for _ in range(70000)),
    'stored.bin': b'stored ' * 999,
}
def fill(z):
    for name, data in files.items():
        method = zipfile.ZIP_STORED if name.startswith('stored') else zipfile.ZIP_DEFLATED
        z.writestr(zipfile.ZipInfo(name, (2010, 3, 15, 13, 45, 30)), data, compress_type=method)
with zipfile.ZipFile('seekable.zip', 'w') as z:
    fill(z)
class Pipe:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open('streamed.zip', 'wb') as out:
    with zipfile.ZipFile(Pipe(out), 'w') as z:
        fill(z)
for name, data in files.items():
    with open('expect_' + name.replace('/', '_'), 'wb') as f:
        f.write(data)
)";
  // The script runs in dir and leaves there both archives and one expect_ file per entry, holding
  // the plain bytes to compare with.
  const CommandResult made = RunPython(dir, script);
  ASSERT_EQ(made.exitCode, 0) << made.output;
  std::map<std::string, std::string> expected;
  for (const char* name : {"a.txt", "empty", "dir/noise.bin", "stored.bin"}) {
    std::string file = name;
    // This repeats the script's name.replace('/', '_'): "dir/noise.bin" is found in
    // expect_dir_noise.bin.
    for (char& ch : file)
      if (ch == '/') ch = '_';
    expected[name] = ReadFile(dir / ("expect_" + file));
  }

  for (const char* archiveName : {"seekable.zip", "streamed.zip"}) {
    SCOPED_TRACE(archiveName);
    const std::string path = dir / archiveName;
    EXPECT_EQ(ReadFileEntries(path), expected);

    UnzipArchive archive;
    ASSERT_TRUE(archive.Open(path.c_str()));
    const bool streamed = std::string(archiveName) == "streamed.zip";
    // The loop stops at the first status other than kOk, which is also how the end of the list
    // shows. The map comparison above has already made sure that no entry is lacking.
    for (ZipStatus s = archive.GoToFirstFile(); s == ZipStatus::kOk; s = archive.GoToNextFile()) {
      ZipEntryInfo info;
      ASSERT_EQ(archive.GetCurrentFileInfo(&info, nullptr, 0, nullptr, 0, nullptr, 0),
                ZipStatus::kOk);
      // Value 8 is flag bit 3, which tells that a data descriptor follows the data; zipfile needs
      // it only where it cannot seek back to the local header.
      EXPECT_EQ((info.flags & 8) != 0, streamed);
      // High half 0x3C6F: year 30 + 1980, month 3, day 15. Low half 0x6DAF: hour 13, minute 45,
      // and 15 two-second steps, which make 30.
      EXPECT_EQ(info.dosDateTime, 0x3C6F6DAFu);
      EXPECT_EQ(info.dateTime.year, 2010u);
      // Months count from 0 here, so March is 2, while the year is the full number.
      EXPECT_EQ(info.dateTime.month, 2u);
      EXPECT_EQ(info.dateTime.day, 15u);
      EXPECT_EQ(info.dateTime.hour, 13u);
      EXPECT_EQ(info.dateTime.minute, 45u);
      EXPECT_EQ(info.dateTime.second, 30u);
    }
  }
}

}  // namespace
}  // namespace zef::test
