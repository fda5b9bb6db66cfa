// ZipFileIO on real files: one shared position, sticky errors that Seek
// clears, short counts at the end of the file.
#include "zip/zip_file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace zef::test {
namespace {

// Opens only what is already there, so a missing path fails and no file is created.
constexpr uint32_t kReader = ZipFileIO::ModeRead | ZipFileIO::ModeExisting;
// Starts from an empty file whatever the path held before. ModeRead is set here too, though the
// tests that use it only write and seek.
constexpr uint32_t kWriter = ZipFileIO::ModeRead | ZipFileIO::ModeWrite | ZipFileIO::ModeCreate;
// ModeExisting in place of ModeCreate keeps the old bytes, so a write replaces only what lies
// under it.
constexpr uint32_t kUpdater = ZipFileIO::ModeRead | ZipFileIO::ModeWrite | ZipFileIO::ModeExisting;

class ZipFileIOTest : public ::testing::Test {
 protected:
  // The order matters: path_ is built from dir_, and members are destroyed in reverse, so io_ goes
  // before the folder that holds its file.
  TempDir dir_;
  std::string path_ = dir_ / "file.bin";
  ZipFileIO io_;
};

TEST_F(ZipFileIOTest, OpenFailsWithoutAFile) {
  EXPECT_FALSE(io_.Open(nullptr, kReader));
  EXPECT_FALSE(io_.Open(path_.c_str(), kReader));
  // A folder exists under this path, yet it must not open as a file.
  EXPECT_FALSE(io_.Open(dir_.path().c_str(), kReader));
  // The same object takes all three failures and still answers a read with a count of 0.
  EXPECT_EQ(io_.Read(nullptr, 0), 0u);
}

TEST_F(ZipFileIOTest, ShortReadAtEndIsStickyUntilSeek) {
  WriteFile(path_, "0123456789");
  ASSERT_TRUE(io_.Open(path_.c_str(), kReader));
  EXPECT_EQ(io_.Tell(), 0u);
  char buffer[16] = {};
  EXPECT_EQ(io_.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // Four of the ten bytes are gone, so a request for 16 delivers the 6 that are left.
  EXPECT_EQ(io_.Read(buffer, 16), 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(io_.Read(buffer, 1), 0u);
  EXPECT_EQ(io_.Tell(), 10u);

  EXPECT_TRUE(io_.Seek(3, ZipFileIO::SeekSet));
  EXPECT_EQ(io_.Read(buffer, 1), 1u) << "Seek clears the error state";
  EXPECT_EQ(buffer[0], '3');
  // The one-byte read at 3 left the position at 4, and 2 more make 6.
  EXPECT_TRUE(io_.Seek(2, ZipFileIO::SeekCur));
  EXPECT_EQ(io_.Tell(), 6u);
  EXPECT_TRUE(io_.Seek(0, ZipFileIO::SeekEnd));
  EXPECT_EQ(io_.Tell(), 10u);
  EXPECT_FALSE(io_.Seek(0, 3));
  EXPECT_EQ(io_.Tell(), 10u) << "a bad origin does nothing";

  // A seek beyond the end shows up only in the next read.
  EXPECT_TRUE(io_.Seek(0xFFFFFFF0u, ZipFileIO::SeekSet));
  EXPECT_EQ(io_.Read(buffer, 1), 0u);
  EXPECT_EQ(io_.Write("x", 1), 0u) << "a reader does not write";
  // Neither the empty read nor the refused write before it makes Close fail.
  EXPECT_TRUE(io_.Close());
}

TEST_F(ZipFileIOTest, WriterTruncatesAndSharesOnePosition) {
  WriteFile(path_, std::string(1000, 'o'));
  ASSERT_TRUE(io_.Open(path_.c_str(), kWriter));
  EXPECT_EQ(io_.Write("hello world", 11), 11u);
  EXPECT_EQ(io_.Tell(), 11u);
  EXPECT_TRUE(io_.Seek(6, ZipFileIO::SeekSet));
  EXPECT_EQ(io_.Write("WORLD", 5), 5u);
  // The end is 11, where the data stops: the 1000 old bytes are gone, and rewriting bytes 6 to 10
  // added nothing.
  EXPECT_TRUE(io_.Seek(0, ZipFileIO::SeekEnd));
  EXPECT_EQ(io_.Tell(), 11u);
  EXPECT_EQ(io_.Write("!", 1), 1u);
  EXPECT_TRUE(io_.Close());
  EXPECT_EQ(ReadFile(path_), "hello WORLD!");
}

TEST_F(ZipFileIOTest, PatchesInsideAndOutsideTheWriteBuffer) {
  // Headers patched after their data: in bytes still buffered, in bytes
  // already written out, and overwrites that run past the old end.
  std::string expected(200000, '.');
  ASSERT_TRUE(io_.Open(path_.c_str(), kWriter));
  // Writes text at the offset and makes the same change in expected, the model that the finished
  // file is compared with. A failed ASSERT leaves only this lambda, not the test.
  const auto put = [&](uint32_t at, const std::string& text) {
    ASSERT_TRUE(io_.Seek(at, ZipFileIO::SeekSet));
    ASSERT_EQ(io_.Write(text.data(), static_cast<uint32_t>(text.size())), text.size());
    if (expected.size() < at + text.size()) expected.resize(at + text.size(), '.');
    expected.replace(at, text.size(), text);
  };
  put(0, std::string(100, '.'));
  put(10, "header");
  EXPECT_EQ(io_.Tell(), 16u);
  put(100, std::string(199900, '.'));
  put(5, "early");
  // 17 bytes from 199990 end at 200007, so 10 of them overwrite and 7 make the file longer.
  put(199990, "runs past the end");
  EXPECT_EQ(io_.Tell(), 200007u);
  put(150000, "middle");
  // The last write ended at 150006, so the end has to come from the furthest byte written, not
  // from the latest position.
  ASSERT_TRUE(io_.Seek(0, ZipFileIO::SeekEnd));
  EXPECT_EQ(io_.Tell(), 200007u);
  put(200007, "tail");
  EXPECT_TRUE(io_.Close());
  EXPECT_EQ(ReadFile(path_), expected);
}

TEST_F(ZipFileIOTest, ReadsAndWritesInterleaveAtOnePosition) {
  WriteFile(path_, "abcdefghij");
  ASSERT_TRUE(io_.Open(path_.c_str(), kUpdater));
  char buffer[4] = {};
  EXPECT_EQ(io_.Read(buffer, 2), 2u);
  // No Seek stands between the read and the write: callers may change direction at any point, and
  // the position goes from 2 to 4.
  EXPECT_EQ(io_.Write("XY", 2), 2u) << "writes where the read stopped";
  EXPECT_EQ(io_.Read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  EXPECT_TRUE(io_.Seek(0, ZipFileIO::SeekSet));
  EXPECT_EQ(io_.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "abXY");
  EXPECT_TRUE(io_.Close());
  EXPECT_EQ(ReadFile(path_), "abXYefghij");
}

TEST_F(ZipFileIOTest, LargeTransfersAroundTheBuffer) {
  std::string data(300000, '\0');
  // The i / 251 term keeps the pattern from repeating every 256 bytes, so a block written or read
  // at the wrong place shows up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  ASSERT_TRUE(io_.Open(path_.c_str(), kWriter));
  EXPECT_EQ(io_.Write(data.data(), 100), 100u);
  EXPECT_EQ(io_.Write(data.data() + 100, 200000), 200000u);
  EXPECT_EQ(io_.Write(data.data() + 200100, 99900), 99900u);
  EXPECT_TRUE(io_.Close());
  EXPECT_EQ(ReadFile(path_), data);

  ZipFileIO reader;
  ASSERT_TRUE(reader.Open(path_.c_str(), kReader));
  // Room for the whole last request: Windows refuses a read into memory
  // that is not there, even where the file would not fill it.
  std::string back(data.size() + 1000000, '\0');
  uint32_t done = 0;
  // The pieces add up to 235541 bytes, all inside the file, so each read must be full.
  for (uint32_t piece : {1u, 3u, 70000u, 1u, 65536u, 100000u}) {
    ASSERT_EQ(reader.Read(&back[done], piece), piece);
    done += piece;
  }
  // Asks for far more than is left: 300000 - 235541 = 64459 bytes come back.
  ASSERT_EQ(reader.Read(&back[done], 1000000), data.size() - done);
  back.resize(data.size());
  EXPECT_EQ(back, data);
}

// A second reader of the open file: its own position, the same file even
// after the name has gone elsewhere, and still open when the first closes.
TEST_F(ZipFileIOTest, OpenBesideReadsTheSameFileAtItsOwnPosition) {
  WriteFile(path_, "0123456789");
  ZipFileIO beside;
  EXPECT_FALSE(beside.OpenBeside(io_)) << "nothing open to read beside";
  ASSERT_TRUE(io_.Open(path_.c_str(), kReader));
  char buffer[16] = {};
  ASSERT_EQ(io_.Read(buffer, 3), 3u);
  const std::string moved = dir_ / "moved.bin";
  std::filesystem::rename(path_, moved);
  // Opening by name again would now find this file, whose bytes 6 and 7 are "r " and not the "67"
  // expected below.
  WriteFile(path_, "another file");
  ASSERT_TRUE(beside.OpenBeside(io_));
  EXPECT_EQ(beside.Tell(), 0u);
  ASSERT_TRUE(beside.Seek(6, ZipFileIO::SeekSet));
  ASSERT_EQ(beside.Read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "67");
  ASSERT_EQ(io_.Read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "34") << "the first reader's position did not move";
  EXPECT_TRUE(io_.Close());
  // The second reader stands at 8 after its two bytes, so 2 of the 16 asked for remain, and
  // closing the first reader has not cut it off.
  ASSERT_EQ(beside.Read(buffer, 16), 2u);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(beside.Write("x", 1), 0u) << "a reader beside does not write";
  EXPECT_TRUE(beside.Close());
}

}  // namespace
}  // namespace zef::test
