// UnzipArchive on archives put together byte by byte: the reader's edge
// cases and positioning rules.
#include "zip/unzip_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "paths/code_page_scope.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zip/zip_test_util.h"

namespace zef::test {
namespace {

class UnzipArchiveTest : public ::testing::Test {
 protected:
  // Writes bytes to a file and opens it.
  bool OpenBytes(const std::string& bytes) {
    // Every call overwrites the same file, so a test that wants the earlier bytes again has to
    // write them again. path_ keeps the name for tests that reopen the file themselves.
    path_ = dir_ / "test.zip";
    WriteFile(path_, bytes);
    return archive_.Open(path_.c_str());
  }

  std::string CurrentName() { return CurrentName(archive_); }
  static std::string CurrentName(UnzipArchive& archive) {
    char name[256];
    EXPECT_EQ(archive.GetCurrentFileInfo(nullptr, name, sizeof name, nullptr, 0, nullptr, 0),
              ZipStatus::kOk);
    return name;
  }

  TempDir dir_;
  std::string path_;
  UnzipArchive archive_;
};

TEST_F(UnzipArchiveTest, EmptyEndRecordAloneDoesNotOpen) {
  // The record at the very first byte counts as not found.
  EXPECT_FALSE(OpenBytes(EndRecordBytes(0, 0, 0)));
  // A failed Open leaves the object closed, and moving to an entry then answers kParamError rather
  // than kEndOfList.
  EXPECT_FALSE(archive_.IsOpen());
  EXPECT_EQ(archive_.GoToFirstFile(), ZipStatus::kParamError);
}

TEST_F(UnzipArchiveTest, EmptyEndRecordAloneOpensWhereAccepted) {
  path_ = dir_ / "empty.zip";
  WriteFile(path_, EndRecordBytes(0, 0, 0));
  ASSERT_TRUE(archive_.Open(path_.c_str(), nullptr, UnzipArchive::RecordAtStart::kAccepted));
  ZipGlobalInfo info;
  EXPECT_EQ(archive_.GetGlobalInfo(&info), ZipStatus::kOk);
  EXPECT_EQ(info.entryCount, 0u);
  EXPECT_EQ(archive_.OpenCurrentFile(), ZipStatus::kParamError);
  EXPECT_EQ(archive_.GoToNextFile(), ZipStatus::kEndOfList);
}

TEST_F(UnzipArchiveTest, EmptyArchiveWithLeadingByteOpensWithoutEntries) {
  // The extra byte moves the end record from offset 0 to offset 1, which is enough for it to be
  // found.
  ASSERT_TRUE(OpenBytes("x" + EndRecordBytes(0, 0, 0)));
  ZipGlobalInfo info;
  EXPECT_EQ(archive_.GetGlobalInfo(&info), ZipStatus::kOk);
  EXPECT_EQ(info.entryCount, 0u);
  // With no entries there is no current one to open, which is a parameter error, while stepping
  // forward merely reports the end of the list.
  EXPECT_EQ(archive_.OpenCurrentFile(), ZipStatus::kParamError);
  EXPECT_EQ(archive_.GoToNextFile(), ZipStatus::kEndOfList);
}

TEST_F(UnzipArchiveTest, EndRecordNearestTheEndWins) {
  // An older archive in front of the real one: its end record comes first
  // and loses; the offsets of the real one are shifted by the older one.
  const std::string older = BuildZip({MakeStored("old1", "o"), MakeStored("old2", "p")});
  ASSERT_TRUE(OpenBytes(older + BuildZip({MakeStored("new", "data")})));
  ZipGlobalInfo info;
  archive_.GetGlobalInfo(&info);
  EXPECT_EQ(info.entryCount, 1u);
  EXPECT_EQ(CurrentName(), "new");
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "data");
  archive_.Close();

  // An end record inside the real one's comment is nearer the end and wins.
  ASSERT_TRUE(OpenBytes(BuildZip({MakeStored("a", "data")}, "", "x" + EndRecordBytes(0, 0, 0))));
  archive_.GetGlobalInfo(&info);
  EXPECT_EQ(info.entryCount, 0u);
  // The outer record has a comment of 23 bytes ("x" plus a 22-byte record), so a size of 0 shows
  // that the embedded record was used.
  EXPECT_EQ(info.commentSize, 0u);
}

TEST_F(UnzipArchiveTest, EndRecordWithTheLongestCommentIsFound) {
  // The window holds a record with a full 65535-byte comment.
  const std::string longest = BuildZip({MakeStored("a", "x")}, "", std::string(65535, 'c'));
  ASSERT_TRUE(OpenBytes(longest));
  ZipGlobalInfo info;
  archive_.GetGlobalInfo(&info);
  EXPECT_EQ(info.commentSize, 65535u);
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "x");
  archive_.Close();
  // One byte more behind it puts the signature outside the window.
  EXPECT_FALSE(OpenBytes(longest + "t"));
}

TEST_F(UnzipArchiveTest, EndRecordWhoseCommentDoesNotFitIsPassedOver) {
  const std::string body = BuildZip({MakeStored("a", "x")}, "", "");
  // A comment length past the end of the file: no record is found.
  std::string overlong = body;
  overlong[overlong.size() - 2] = 5;
  EXPECT_FALSE(OpenBytes(overlong));
  // Bytes in the real comment that only look like a record, with a
  // comment length that runs past the end, lose to the real one.
  std::string fake = EndRecordBytes(0, 0, 0);
  fake[fake.size() - 2] = 100;
  ASSERT_TRUE(OpenBytes(BuildZip({MakeStored("a", "x")}, "", fake)));
  ZipGlobalInfo info;
  archive_.GetGlobalInfo(&info);
  EXPECT_EQ(info.entryCount, 1u);
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "x");
}

// Comments of 1000 to 1059 bytes place the signature 1022 to 1081 bytes before the end. The four
// signature bytes lie across a border 1024 bytes from the end when the comment has 1003 to 1005
// bytes.
TEST_F(UnzipArchiveTest, SignatureAcrossChunkBorderIsFound) {
  // Comments of every length around the 1024-byte steps of the search.
  for (size_t length = 1000; length < 1060; ++length) {
    SCOPED_TRACE(length);
    ASSERT_TRUE(OpenBytes(BuildZip({MakeStored("a", "x")}, "", std::string(length, 'c'))));
    EXPECT_EQ(ReadCurrentEntry(archive_).data, "x");
    archive_.Close();
  }
}

TEST_F(UnzipArchiveTest, SpannedArchivesAreRefused) {
  const std::string body = BuildZip({MakeStored("a", "x")});
  // The archive has no comment, so its end record is exactly the last 22 bytes.
  const size_t record = body.size() - 22;
  for (size_t field : {4, 6, 8, 10}) {
    SCOPED_TRACE(field);
    std::string bytes = body;
    // Sets the low byte of one little-endian 16-bit field at a time, on a fresh copy. Offsets 4
    // and 6 hold disk numbers, which become 2. Offsets 8 and 10 hold the entry counts for this
    // disk and in total, so changing one from 1 to 2 makes them disagree.
    bytes[record + field] = 2;
    EXPECT_FALSE(OpenBytes(bytes));
  }
}

TEST_F(UnzipArchiveTest, NameBufferTerminatorRules) {
  const std::string name255(255, 'n');
  const std::string name256(256, 'm');
  ASSERT_TRUE(OpenBytes(BuildZip({MakeStored(name255, "a"), MakeStored(name256, "b")})));
  // One byte larger than the size passed to the reader. The last byte is a guard whose '#' must
  // survive.
  char buffer[257];
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_EQ(archive_.GetCurrentFileInfo(nullptr, buffer, 256, nullptr, 0, nullptr, 0),
            ZipStatus::kOk);
  // 255 characters leave room for one more byte in the 256 allowed, so the terminator is written.
  EXPECT_EQ(std::string(buffer, 255), name255);
  EXPECT_EQ(buffer[255], '\0');

  ASSERT_EQ(archive_.GoToNextFile(), ZipStatus::kOk);
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_EQ(archive_.GetCurrentFileInfo(nullptr, buffer, 256, nullptr, 0, nullptr, 0),
            ZipStatus::kOk);
  // The name fills all 256 bytes, so the comparison goes by length and not by terminator.
  EXPECT_EQ(std::string(buffer, 256), name256);
  EXPECT_EQ(buffer[256], '#') << "no terminator past the buffer";
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "b");
}

TEST_F(UnzipArchiveTest, ExtraAndCommentAreDeliveredAfterSkips) {
  RawEntry entry = MakeStored("name", "data");
  entry.extra = "EXTRAFIELD";
  entry.comment = "the comment";
  ASSERT_TRUE(OpenBytes(BuildZip({entry, MakeStored("next", "n")})));

  // Smaller than the 10-byte extra field on purpose: the comment comes out right only if the
  // reader skips the 6 bytes that were not copied.
  char extra[4];
  char comment[64];
  ZipEntryInfo info;
  ASSERT_EQ(
      archive_.GetCurrentFileInfo(&info, nullptr, 0, extra, sizeof extra, comment, sizeof comment),
      ZipStatus::kOk);
  EXPECT_EQ(std::string(extra, 4), "EXTR");
  EXPECT_STREQ(comment, "the comment");
  // The info reports the full sizes in the record, not how much was copied into the buffers.
  EXPECT_EQ(info.extraFieldSize, 10u);
  EXPECT_EQ(info.commentSize, 11u);

  char name[8];
  // The other way round: the name is wanted, the extra field is skipped whole, and the comment is
  // cut to 4 bytes without a terminator.
  ASSERT_EQ(archive_.GetCurrentFileInfo(nullptr, name, sizeof name, nullptr, 0, comment, 4),
            ZipStatus::kOk);
  EXPECT_STREQ(name, "name");
  EXPECT_EQ(std::string(comment, 4), "the ");

  // Partial and skipped reads must not disturb where the next directory record is looked for.
  ASSERT_EQ(archive_.GoToNextFile(), ZipStatus::kOk);
  EXPECT_EQ(CurrentName(), "next");
}

// A directory whose records hold no name and no extra field: an extra
// buffer is still filled from nothing without a read.
TEST_F(UnzipArchiveTest, RecordsWithoutNameOrExtraFieldAnswerAnEmptyExtraField) {
  ASSERT_TRUE(OpenBytes(BuildZip({MakeStored("", "data")})));
  char extra[4] = {'k', 'e', 'p', 't'};
  ZipEntryInfo info;
  ASSERT_EQ(archive_.GetCurrentFileInfo(&info, nullptr, 0, extra, sizeof extra, nullptr, 0),
            ZipStatus::kOk);
  EXPECT_EQ(info.extraFieldSize, 0u);
  EXPECT_EQ(info.nameSize, 0u);
  EXPECT_EQ(std::string(extra, 4), "kept");
  // The lookup compares empty names from the same nowhere.
  EXPECT_EQ(archive_.LocateFile(""), ZipStatus::kOk);
}

TEST_F(UnzipArchiveTest, LocateFileFoldsAsciiOnly) {
  // 0xE4 is a letter of a single-byte code page here (ä in 1252); in a
  // double-byte one it would start a character with the 'n' after it.
  test::CodePageScope singleByte(0);
  ASSERT_TRUE(OpenBytes(BuildZip({MakeStored("first", "1"), MakeStored("Readme.TXT", "2"),
                                  MakeStored("\xE4nd", "3"), MakeStored("last", "4")})));
  EXPECT_EQ(archive_.LocateFile("README.txt"), ZipStatus::kOk);
  EXPECT_EQ(CurrentName(), "Readme.TXT");
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "2");

  EXPECT_EQ(archive_.LocateFile("\xC4ND"), ZipStatus::kEndOfList) << "bytes above 127 not folded";
  EXPECT_EQ(archive_.LocateFile("\xE4ND"), ZipStatus::kOk);
  EXPECT_EQ(CurrentName(), "\xE4nd");
  EXPECT_EQ(archive_.LocateFile("Readme.TX"), ZipStatus::kEndOfList) << "prefix only";
  EXPECT_EQ(archive_.LocateFile("Readme.TXTs"), ZipStatus::kEndOfList);
}

TEST_F(UnzipArchiveTest, LocateFileNeverFoldsTheSecondByteOfACharacter) {
  // In code page 932 ア is 0x83 0x41 and ヂ 0x83 0x61: the second bytes are
  // the codes of 'A' and 'a', and the two are different characters.
  test::CodePageScope scope(932);
  ASSERT_TRUE(OpenBytes(BuildZip({MakeStored("first", "1"), MakeStored("\x83\x61.txt", "di"),
                                  MakeStored("\x83\x41X.txt", "a"), MakeStored("last", "4")})));
  EXPECT_EQ(archive_.LocateFile("\x83\x41.txt"), ZipStatus::kEndOfList);
  EXPECT_EQ(CurrentName(), "first");
  EXPECT_EQ(archive_.LocateFile("\x83\x61.TXT"), ZipStatus::kOk);
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "di");
  // ASCII letters after the character still fold.
  EXPECT_EQ(archive_.LocateFile("\x83\x41x.TXT"), ZipStatus::kOk);
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "a");
  {
    // A single-byte code page has no such characters: 0x83 is a letter of
    // its own there, and 'A' after it folds.
    test::CodePageScope single(0);
    EXPECT_EQ(archive_.LocateFile("\x83\x41.txt"), ZipStatus::kOk);
  }
}

TEST_F(UnzipArchiveTest, FailedLocateFileKeepsTheCurrentEntry) {
  ASSERT_TRUE(
      OpenBytes(BuildZip({MakeStored("a", "1"), MakeStored("b", "2"), MakeStored("c", "3")})));
  ASSERT_EQ(archive_.GoToNextFile(), ZipStatus::kOk);
  EXPECT_EQ(archive_.LocateFile("missing"), ZipStatus::kEndOfList);
  EXPECT_EQ(CurrentName(), "b");
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "2");
  ASSERT_EQ(archive_.GoToNextFile(), ZipStatus::kOk);
  EXPECT_EQ(CurrentName(), "c");

  EXPECT_EQ(archive_.LocateFile(std::string(256, 'a').c_str()), ZipStatus::kEndOfList);
  EXPECT_EQ(CurrentName(), "c");
  EXPECT_EQ(archive_.LocateFile(std::string(255, 'a').c_str()), ZipStatus::kEndOfList);
  EXPECT_EQ(CurrentName(), "c");
}

// Names are looked up whole, however long: a zero-terminated name of 300
// bytes finds its entry, and one differing in its last byte does not.
TEST_F(UnzipArchiveTest, LocateFileTakesNamesOfAnyLength) {
  const std::string longName = std::string(299, 'a') + "z";
  ASSERT_TRUE(OpenBytes(BuildZip({MakeStored("a", "1"), MakeStored(longName, "2")})));
  ASSERT_EQ(archive_.LocateFile(longName.c_str()), ZipStatus::kOk);
  std::string whole;
  ASSERT_EQ(archive_.GetCurrentFileInfo(nullptr, &whole), ZipStatus::kOk);
  EXPECT_EQ(whole, longName);
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "2");
  ASSERT_EQ(archive_.GoToFirstFile(), ZipStatus::kOk);
  EXPECT_EQ(archive_.LocateFile((std::string(299, 'a') + "y").c_str()), ZipStatus::kEndOfList);
  EXPECT_EQ(CurrentName(), "a");
}

TEST_F(UnzipArchiveTest, GoToNextFileOnLastEntryKeepsIt) {
  ASSERT_TRUE(OpenBytes(BuildZip({MakeStored("a", "1"), MakeStored("b", "2")})));
  ASSERT_EQ(archive_.GoToNextFile(), ZipStatus::kOk);
  EXPECT_EQ(archive_.GoToNextFile(), ZipStatus::kEndOfList);
  EXPECT_EQ(CurrentName(), "b");
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "2");
}

TEST_F(UnzipArchiveTest, StoredCrcMismatchShowsOnlyAtClose) {
  RawEntry entry = MakeStored("a", "some data");
  // Flipping one bit guarantees a recorded CRC that differs from the real one.
  entry.crc32 = Crc32(entry.data) ^ 1;
  ASSERT_TRUE(OpenBytes(BuildZip({entry})));
  const ReadBack back = ReadCurrentEntry(archive_);
  EXPECT_EQ(back.openStatus, ZipStatus::kOk);
  // All data arrives with kOk, so a caller that ignores the status of the close never learns of
  // the mismatch.
  EXPECT_EQ(back.readStatus, ZipStatus::kOk);
  EXPECT_EQ(back.data, "some data");
  EXPECT_EQ(back.closeStatus, ZipStatus::kCrcError);
}

TEST_F(UnzipArchiveTest, PartlyReadEntryClosesWithoutCrcCheck) {
  RawEntry entry = MakeDeflated("a", PatternData(50000, 3));
  entry.crc32 = Crc32(entry.data) ^ 1;
  ASSERT_TRUE(OpenBytes(BuildZip({entry})));
  ASSERT_EQ(archive_.OpenCurrentFile(), ZipStatus::kOk);
  char piece[100];
  uint32_t count = 0;
  EXPECT_EQ(archive_.ReadCurrentFile(piece, sizeof piece, &count), ZipStatus::kOk);
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(archive_.CurrentFileRemaining(), 50000u - 100u);
  // The recorded CRC is wrong, but only 100 of 50000 bytes were read, so there is no complete
  // checksum to compare and the close succeeds.
  EXPECT_EQ(archive_.CloseCurrentFile(), ZipStatus::kOk);
  EXPECT_EQ(archive_.CloseCurrentFile(), ZipStatus::kParamError);
}

// Small pieces are served from a larger inflated buffer, big ones straight:
// the bytes, the end and the CRC check must not depend on the piece size.
TEST_F(UnzipArchiveTest, AnyPieceSizeGivesTheSameEntry) {
  const std::string data = PatternData(700000, 6);
  RawEntry good = MakeDeflated("good", data);
  RawEntry bad = MakeDeflated("bad", data);
  bad.crc32 = Crc32(data) ^ 1;
  ASSERT_TRUE(OpenBytes(BuildZip({good, bad, MakeDeflated("small", "tiny")})));
  // 131071 and 131072 sit on either side of 128 KiB, 700000 is exactly the entry's size, and
  // 1000000 asks for more than there is.
  for (uint32_t piece : {1u, 100u, 8192u, 131071u, 131072u, 200000u, 700000u, 1000000u}) {
    SCOPED_TRACE(piece);
    ASSERT_EQ(archive_.GoToFirstFile(), ZipStatus::kOk);
    ReadBack back = ReadCurrentEntry(archive_, piece);
    EXPECT_TRUE(back.data == data);
    EXPECT_EQ(back.readStatus, ZipStatus::kOk);
    EXPECT_EQ(back.closeStatus, ZipStatus::kOk);
    ASSERT_EQ(archive_.GoToNextFile(), ZipStatus::kOk);
    back = ReadCurrentEntry(archive_, piece);
    EXPECT_TRUE(back.data == data);
    EXPECT_EQ(back.closeStatus, ZipStatus::kCrcError);
    ASSERT_EQ(archive_.GoToNextFile(), ZipStatus::kOk);
    // A short entry after two large ones would show bytes left over in a buffer from the entry
    // before.
    back = ReadCurrentEntry(archive_, piece);
    EXPECT_EQ(back.data, "tiny");
    EXPECT_EQ(back.closeStatus, ZipStatus::kOk);
  }
}

TEST_F(UnzipArchiveTest, NeverMoreThanTheRecordedSize) {
  const std::string data = PatternData(20000, 4);
  for (uint32_t method : {0u, 8u}) {
    SCOPED_TRACE(method);
    RawEntry entry = method == 8 ? MakeDeflated("a", data) : MakeStored("a", data);
    entry.uncompressedSize = 1234;
    ASSERT_TRUE(OpenBytes(BuildZip({entry})));
    const ReadBack back = ReadCurrentEntry(archive_, 1000);
    EXPECT_EQ(back.data, data.substr(0, 1234));
    EXPECT_EQ(back.readStatus, ZipStatus::kOk);
    EXPECT_EQ(back.closeStatus, ZipStatus::kDataError) << "the data goes on past its size";
    archive_.Close();
  }
}

TEST_F(UnzipArchiveTest, DeclaredSizeBeyondTheDataEndsTheRead) {
  const std::string data = PatternData(3000, 5);
  for (uint32_t method : {0u, 8u}) {
    SCOPED_TRACE(method);
    RawEntry entry = method == 8 ? MakeDeflated("a", data) : MakeStored("a", data);
    entry.uncompressedSize = 0x7FFFFFF0;
    ASSERT_TRUE(OpenBytes(BuildZip({entry})));
    const ReadBack back = ReadCurrentEntry(archive_, 8192);
    EXPECT_EQ(back.data, data);
    if (method == 0) {
      EXPECT_EQ(back.readStatus, ZipStatus::kOk);
      EXPECT_EQ(back.remaining, 0x7FFFFFF0u - 3000u) << "the short entry shows as remaining bytes";
    }
    // Bytes are still outstanding against the recorded size, so the entry counts as partly read.
    // In the previous test the recorded size was reached, and the check ran.
    EXPECT_EQ(back.closeStatus, ZipStatus::kOk) << "no CRC check on an entry that ended early";
    archive_.Close();
  }
}

TEST_F(UnzipArchiveTest, DataDescriptorLocalHeaderOpens) {
  RawEntry entry = MakeDeflated("a", "streamed data");
  entry.flags = 8;
  // The local header then holds zeros, and the real sizes have to come from the central directory.
  entry.zeroLocalSizes = true;
  ASSERT_TRUE(OpenBytes(BuildZip({entry})));
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "streamed data");

  entry.flags = 0;  // the same zeros without bit 3 contradict the directory
  ASSERT_TRUE(OpenBytes(BuildZip({entry})));
  // Open accepts the archive. The contradiction surfaces only when the entry's local header is
  // compared with the directory.
  EXPECT_EQ(archive_.OpenCurrentFile(), ZipStatus::kBadArchive);
}

TEST_F(UnzipArchiveTest, UnknownMethodIsBadArchive) {
  RawEntry entry = MakeStored("a", "x");
  entry.method = 12;
  ASSERT_TRUE(OpenBytes(BuildZip({entry})));
  EXPECT_EQ(archive_.OpenCurrentFile(), ZipStatus::kBadArchive);
}

TEST_F(UnzipArchiveTest, OpeningAnotherEntryClosesTheFirst) {
  ASSERT_TRUE(OpenBytes(BuildZip({MakeStored("a", "first"), MakeDeflated("b", "second")})));
  ASSERT_EQ(archive_.OpenCurrentFile(), ZipStatus::kOk);
  char piece[2];
  uint32_t count = 0;
  EXPECT_EQ(archive_.ReadCurrentFile(piece, 2, &count), ZipStatus::kOk);
  EXPECT_EQ(count, 2u);
  // Entry "a" is still open with 2 of its 5 bytes read. Moving on and opening "b" has to work
  // without an explicit CloseCurrentFile.
  ASSERT_EQ(archive_.GoToNextFile(), ZipStatus::kOk);
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "second");
}

TEST_F(UnzipArchiveTest, CloseRulesAndReopen) {
  ASSERT_TRUE(OpenBytes(BuildZip({MakeStored("a", "x")})));
  ASSERT_EQ(archive_.OpenCurrentFile(), ZipStatus::kOk);
  EXPECT_EQ(archive_.Close(), ZipStatus::kOk) << "closes the open entry too";
  EXPECT_EQ(archive_.Close(), ZipStatus::kParamError);
  // Starts at 1 so that the reset to 0 on a refused read is visible.
  uint32_t count = 1;
  EXPECT_EQ(archive_.ReadCurrentFile(nullptr, 1, &count), ZipStatus::kParamError);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(archive_.LocateFile("a"), ZipStatus::kParamError);
  ASSERT_TRUE(archive_.Open(path_.c_str()));
  EXPECT_EQ(ReadCurrentEntry(archive_).data, "x");
}

TEST_F(UnzipArchiveTest, MissingFileDoesNotOpen) {
  EXPECT_FALSE(archive_.Open((dir_ / "nothing.zip").c_str()));
  EXPECT_FALSE(archive_.Open(nullptr));
  // On POSIX systems a directory can be opened for reading, so a successful open alone does not
  // prove there is a file.
  EXPECT_FALSE(archive_.Open(dir_.path().c_str())) << "a folder is not an archive";
}

TEST_F(UnzipArchiveTest, ManyEntriesAreWalkedInOrder) {
  std::vector<RawEntry> entries;
  // Each entry's data is derived from its index, so a name paired with another entry's data would
  // be noticed.
  for (int i = 0; i < 3000; ++i)
    entries.push_back(MakeStored("file" + std::to_string(i), std::to_string(i * 7)));
  ASSERT_TRUE(OpenBytes(BuildZip(entries)));
  const std::vector<ReadBack> back = ReadAllEntries(archive_);
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].name, entries[i].name);
    EXPECT_EQ(back[i].data, entries[i].data);
  }
  EXPECT_EQ(archive_.LocateFile("FILE2999"), ZipStatus::kOk);
  EXPECT_EQ(ReadCurrentEntry(archive_).data, std::to_string(2999 * 7));
}

TEST_F(UnzipArchiveTest, FilesOf4GiBOrMoreRead) {
  // Sparse files: a long run of leading zeros, then a small archive at the
  // very end, so its positions (plus the leading bytes) sit near or beyond
  // 4 GiB.
  const std::string archive = BuildZip({MakeStored("near-the-end", "data")});
  // The largest size that fits 32 bits, the first that does not, and one that puts the whole small
  // archive beyond 4 GiB.
  for (const uint64_t fileSize :
       {uint64_t{0xFFFFFFFF}, uint64_t{0x100000000}, uint64_t{0x100000000} + 0x1000}) {
    SCOPED_TRACE(fileSize);
    path_ = dir_ / "sparse.zip";
    WriteFile(path_, "");
    // Extending a file this way fills it with zeros, which many file systems do not store.
    // OpenBytes would need the full 4 GiB in memory.
    std::filesystem::resize_file(path_, fileSize - archive.size());
    {
      // The inner scope closes the stream, so the archive is flushed before the size is checked
      // and the file opened.
      std::ofstream out(path_, std::ios::binary | std::ios::app);
      out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    }
    ASSERT_EQ(std::filesystem::file_size(path_), fileSize);
    ASSERT_TRUE(archive_.Open(path_.c_str()));
    const ReadBack back = ReadCurrentEntry(archive_);
    EXPECT_EQ(back.name, "near-the-end");
    EXPECT_EQ(back.data, "data");
    EXPECT_EQ(back.closeStatus, ZipStatus::kOk);
    // Closed before the removal, since some platforms refuse to delete a file that is still open.
    archive_.Close();
    std::filesystem::remove(path_);
  }
}

TEST(ZipDateTimeTest, DecodesAndEncodesDosDateTime) {
  const ZipDateTime decoded = ZipDateTimeFromDosDateTime(0x3C6F6DAF);
  EXPECT_EQ(decoded.year, 2010u);
  // Months count from 0 as in struct tm: the packed field holds 3 for March and decodes to 2. The
  // seconds field holds 15 in steps of two and decodes to 30.
  EXPECT_EQ(decoded.month, 2u);
  EXPECT_EQ(decoded.day, 15u);
  EXPECT_EQ(decoded.hour, 13u);
  EXPECT_EQ(decoded.minute, 45u);
  EXPECT_EQ(decoded.second, 30u);
  EXPECT_EQ(DosDateTimeFromZipDateTime(decoded), 0x3C6F6DAFu);

  ZipDateTime tmStyle = decoded;
  tmStyle.year = 110;  // years since 1900, as struct tm counts them
  // 110 and 2010 both have to end up as 30 in the packed field, which counts years from 1980.
  EXPECT_EQ(DosDateTimeFromZipDateTime(tmStyle), 0x3C6F6DAFu);
  tmStyle.year = 1980;
  // The year takes the top 7 bits, so the shift by 25 isolates it. 1980 and 80 are the same year
  // and both give 0.
  EXPECT_EQ(DosDateTimeFromZipDateTime(tmStyle) >> 25, 0u);
  tmStyle.year = 80;
  EXPECT_EQ(DosDateTimeFromZipDateTime(tmStyle) >> 25, 0u);

  // No range checks: a zero month field wraps as unsigned arithmetic does.
  EXPECT_EQ(ZipDateTimeFromDosDateTime(0).month, 0xFFFFFFFFu);
  EXPECT_EQ(ZipDateTimeFromDosDateTime(0).year, 1980u);
  // With all 7 year bits set the field holds 127, the largest year offset it can express.
  EXPECT_EQ(ZipDateTimeFromDosDateTime(0xFFFFFFFF).year, 1980u + 127u);
}

// An archive opened beside another reads the same entries from the
// directory the first one read, through a position and an entry of its
// own, and goes on when the first one is closed.
TEST_F(UnzipArchiveTest, ArchiveOpenedBesideSharesTheDirectory) {
  const std::string big = PatternData(300000, 5);
  ASSERT_TRUE(OpenBytes(
      BuildZip({MakeDeflated("a/big", big), MakeStored("b", "bee"), MakeDeflated("C", "sea")})));
  UnzipArchive beside;
  UnzipArchive closed;
  EXPECT_FALSE(beside.OpenBeside(closed));
  ASSERT_TRUE(beside.OpenBeside(archive_));
  ZipGlobalInfo info;
  ASSERT_EQ(beside.GetGlobalInfo(&info), ZipStatus::kOk);
  EXPECT_EQ(info.entryCount, 3u);

  // The first archive halfway through its first entry while the other one
  // reads the last.
  ASSERT_EQ(archive_.OpenCurrentFile(), ZipStatus::kOk);
  std::string half(100000, '\0');
  uint32_t count = 0;
  ASSERT_EQ(archive_.ReadCurrentFile(&half[0], 100000, &count), ZipStatus::kOk);
  ASSERT_EQ(count, 100000u);
  ASSERT_EQ(beside.LocateFile("c"), ZipStatus::kOk) << "the shared lookups fold case";
  EXPECT_EQ(beside.CurrentIndex(), 2u);
  EXPECT_EQ(ReadCurrentEntry(beside).data, "sea");
  std::string rest(big.size(), '\0');
  ASSERT_EQ(archive_.ReadCurrentFile(&rest[0], static_cast<uint32_t>(rest.size()), &count),
            ZipStatus::kOk);
  rest.resize(count);
  EXPECT_TRUE(half + rest == big);
  EXPECT_EQ(archive_.CloseCurrentFile(), ZipStatus::kOk);

  archive_.Close();
  const std::vector<ReadBack> all = ReadAllEntries(beside);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].name, "a/big");
  EXPECT_TRUE(all[0].data == big);
  EXPECT_EQ(all[0].closeStatus, ZipStatus::kOk);
  EXPECT_EQ(all[1].data, "bee");
  EXPECT_EQ(all[2].name, "C");
  ASSERT_EQ(beside.GoToIndex(1), ZipStatus::kOk);
  EXPECT_EQ(CurrentName(beside), "b");
}

}  // namespace
}  // namespace zef::test
