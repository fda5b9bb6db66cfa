// The entries interface as a host uses it, through its public header: entry
// information, lookup, streamed reads with their failures, and archives of
// Info-ZIP zip and Python's zipfile compared with what zipfile reports.
#include "zefarchiver/entries.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "extract/entries_archive.h"
#include "paths/code_page_scope.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "support/zip_builder.h"

namespace zef {
namespace {

using test::BuildZip;
using test::MakeStored;
using test::RawEntry;
using test::TempDir;
using test::WriteFile;

using ArchivePtr = std::unique_ptr<zef_archive, void (*)(zef_archive*)>;

// A failed open is recorded as a non-fatal failure and the returned pointer is then null, so
// callers assert on it before they go on. The deleter is zef_close, so the archive closes at the
// end of the test, even after a failed ASSERT.
ArchivePtr OpenOrFail(const std::string& path) {
  zef_archive* archive = nullptr;
  const int status = zef_open(path.c_str(), &archive, nullptr);
  EXPECT_EQ(status, ZEF_OK) << zef_status_text(status);
  return ArchivePtr(archive, zef_close);
}

// What a read gave: its outcome together with the bytes delivered up to that point. A failure does
// not discard the data, which lets a CRC mismatch be checked for its full content too.
struct Streamed {
  int status = ZEF_OK;  // the first failure of open or read, else the close's
  std::string data;
};

// Reads the entry in pieces of pieceSize bytes until the end or a failure.
Streamed ReadInPieces(zef_archive* archive, uint64_t index, size_t pieceSize) {
  Streamed result;
  result.status = zef_entry_open(archive, index);
  if (result.status != ZEF_OK) return result;
  std::vector<char> piece(pieceSize);
  for (;;) {
    // Reset for each call, so the append below adds nothing should a failing read leave the count
    // alone.
    size_t count = 0;
    const int status = zef_entry_read(archive, piece.data(), piece.size(), &count);
    // The bytes are taken before the status is looked at: whatever a failing call counts as
    // delivered belongs to the result as well.
    result.data.append(piece.data(), count);
    if (status != ZEF_OK) {
      result.status = status;
      EXPECT_EQ(zef_entry_close(archive), status) << "the close repeats the read's outcome";
      return result;
    }
    // ZEF_OK with no bytes is the end of the entry. The outcome of the whole read is still open
    // here, since the close below has its own status to give.
    if (count == 0) break;
  }
  result.status = zef_entry_close(archive);
  return result;
}

// The write function for zef_entry_write_to: context is the std::string that collects the data.
// Returning 0 lets the read go on; a nonzero value would stop it with ZEF_ERR_STOPPED.
int AppendTo(void* context, const void* data, size_t size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
  return 0;
}

// The same read as ReadInPieces, but driven by the library: one call opens, delivers through
// AppendTo and closes. On a failure the bytes already appended stay in data.
Streamed WriteTo(zef_archive* archive, uint64_t index) {
  Streamed result;
  result.status = zef_entry_write_to(archive, index, AppendTo, &result.data);
  return result;
}

// One entry and all that the interface should say about it. The data is compared just for ZEF_OK
// and ZEF_ERR_CRC; for the other failures how much arrives before the outcome is left open.
struct Case {
  const char* what;
  RawEntry entry;
  int kind;
  int status;        // of a whole read and of zef_entry_test
  std::string data;  // what a read delivers before its outcome
};

// The position in this list is the entry's index in the archive built from it, so cases can be
// added anywhere as long as both come from the same vector.
std::vector<Case> Cases() {
  // 40025 bytes in all: many pieces of 1 or 7 bytes, yet less than one piece of 65536. The long
  // run makes the deflated form far smaller than the text.
  const std::string text = "zefarchiver entries, " + std::string(40000, 'x') + " end";
  std::vector<Case> cases;
  cases.push_back({"stored", MakeStored("a.txt", "hello"), ZEF_KIND_FILE, ZEF_OK, "hello"});
  RawEntry deflated = MakeStored("docs/deflated.txt", text);
  deflated.deflate = true;
  cases.push_back({"deflated", deflated, ZEF_KIND_FILE, ZEF_OK, text});
  RawEntry folder = MakeStored("docs/", "");
  // The upper 16 bits of the external attributes hold the Unix mode, here a folder with
  // permissions 0755; the test gets it back by shifting right by 16.
  folder.externalAttributes = 040755u << 16;
  cases.push_back({"folder", folder, ZEF_KIND_FOLDER, ZEF_OK, ""});
  cases.push_back({"empty", MakeStored("empty", ""), ZEF_KIND_FILE, ZEF_OK, ""});
  RawEntry link = MakeStored("link", "a.txt");
  // Mode type 012 marks a symbolic link. The entry's data is the link's target, so reading the
  // entry yields "a.txt" and not the content of that file.
  link.externalAttributes = 0120777u << 16;
  cases.push_back({"link", link, ZEF_KIND_LINK, ZEF_OK, "a.txt"});
  // The length 10 is given explicitly (3 + 1 + 6), because a string made from the bare literal
  // would end at its zero byte.
  cases.push_back({"zero byte in the name", MakeStored(std::string("nul\0inside", 10), "z"),
                   ZEF_KIND_FILE, ZEF_OK, "z"});
  RawEntry encrypted = MakeStored("secret", "xxxx");
  // Bit 0 of the flags marks an encrypted entry. The data itself is plain, so the refusal has to
  // come from the flag.
  encrypted.flags = 1;
  cases.push_back({"encrypted", encrypted, ZEF_KIND_FILE, ZEF_ERR_ENCRYPTED, ""});
  RawEntry method = MakeStored("bzip2", "xxxx");
  method.method = 12;
  cases.push_back({"unsupported method", method, ZEF_KIND_FILE, ZEF_ERR_METHOD, ""});
  RawEntry badCrc = MakeStored("bad-crc", "data whose CRC is wrong");
  // The content is intact and just the recorded checksum is wrong, so the mismatch can show up no
  // earlier than the end, after all the data was delivered.
  badCrc.crc32 = 0x12345678;
  cases.push_back({"CRC mismatch", badCrc, ZEF_KIND_FILE, ZEF_ERR_CRC, badCrc.data});
  RawEntry shortStored = MakeStored("short-stored", "0123456789");
  // The entry promises 100 bytes and holds 10: the data runs out first, which must be reported as
  // short data and not as a CRC mismatch.
  shortStored.uncompressedSize = 100;
  cases.push_back({"stored data shorter than its size", shortStored, ZEF_KIND_FILE,
                   ZEF_ERR_SHORT_DATA, "0123456789"});
  RawEntry cut = MakeStored("cut-deflate", text);
  cut.deflate = true;
  const std::string whole = test::RawDeflate(text);
  // The first half is a valid deflate stream that stops early, so this is short data, unlike the
  // next case, whose bytes cannot be decoded at all.
  cut.payload = whole.substr(0, whole.size() / 2);
  cases.push_back({"deflate data cut in half", cut, ZEF_KIND_FILE, ZEF_ERR_SHORT_DATA, ""});
  RawEntry damaged = MakeStored("damaged", "whatever");
  damaged.deflate = true;
  // The low three bits of the first byte are all set: a last block of type 3, which deflate
  // reserves. Decoding therefore fails at the very first block.
  damaged.payload = std::string("\xff\xff\xff\xff\xff\xff", 6);
  cases.push_back({"damaged deflate data", damaged, ZEF_KIND_FILE, ZEF_ERR_BAD_DATA, ""});
  return cases;
}

TEST(EntriesTest, EachEntryIsDescribedAndReadWithItsOutcome) {
  TempDir dir;
  const std::vector<Case> cases = Cases();
  std::vector<RawEntry> entries;
  // All cases share one archive, so a good entry read after a failing one also shows that the
  // failure left nothing behind in the archive's state.
  for (const Case& c : cases) entries.push_back(c.entry);
  WriteFile(dir / "t.zip", BuildZip(entries));
  ArchivePtr archive = OpenOrFail(dir / "t.zip");
  ASSERT_TRUE(archive);
  ASSERT_EQ(zef_entry_count(archive.get()), cases.size());

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    zef_entry_info info;
    ASSERT_EQ(zef_entry_info_at(archive.get(), i, &info), ZEF_OK);
    EXPECT_EQ(info.index, i);
    EXPECT_EQ(std::string(info.name, info.name_length), c.entry.name);
    // The name has a terminator beyond its counted length, so it also serves as a C string; for
    // the name with a zero byte the two views differ.
    EXPECT_EQ(info.name[info.name_length], '\0');
#ifndef _WIN32  // Windows names take '\\'
    // file_name has no length beside it, so it ends at the first zero byte: "nul\0inside" gives
    // "nul". Without a zero byte find returns npos and substr takes the whole name.
    EXPECT_EQ(std::string(info.file_name), c.entry.name.substr(0, c.entry.name.find('\0')));
#endif
    // The sizes and checksums reported are those the archive claims, not those of the data: the
    // short stored entry says 100 although it holds 10 bytes.
    EXPECT_EQ(info.size, c.entry.uncompressedSize.value_or(c.entry.data.size()));
    EXPECT_EQ(info.crc32, c.entry.crc32.value_or(test::Crc32(c.entry.data)));
    EXPECT_EQ(info.method, c.entry.method.value_or(c.entry.deflate ? 8 : 0));
    EXPECT_EQ(info.flags, c.entry.flags);
    EXPECT_EQ(info.encrypted, c.entry.flags & 1);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.dos_date_time, test::kSampleDosTime);
    // DOS times count in steps of two seconds, so the sample's seconds must be even to come back
    // unchanged.
    EXPECT_EQ(std::vector<unsigned>(
                  {info.year, info.month, info.day, info.hour, info.minute, info.second}),
              std::vector<unsigned>({2010, 3, 5, 14, 7, 10}));
    EXPECT_EQ(info.has_utc_time, 0);
    // The high byte 3 names Unix as the host and the low byte 20 means version 2.0. With a Unix
    // host the upper half of the external attributes is a mode.
    EXPECT_EQ(info.version_made_by, 0x0314);
    EXPECT_EQ(info.has_unix_mode, 1);
    EXPECT_EQ(info.unix_mode, c.entry.externalAttributes >> 16);

    // One byte at a time, a size that divides no convenient buffer, and one larger than the
    // longest entry here: the outcome and the data must not depend on how the caller cuts the
    // read.
    for (size_t pieceSize : {size_t{1}, size_t{7}, size_t{65536}}) {
      SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
      const Streamed read = ReadInPieces(archive.get(), i, pieceSize);
      EXPECT_EQ(read.status, c.status) << zef_status_text(read.status);
      // With a CRC mismatch the data is complete and must equal the case's; with the remaining
      // failures just the status is promised.
      if (c.status == ZEF_OK || c.status == ZEF_ERR_CRC) {
        EXPECT_EQ(read.data, c.data);
      }
    }
    const Streamed written = WriteTo(archive.get(), i);
    EXPECT_EQ(written.status, c.status) << zef_status_text(written.status);
    if (c.status == ZEF_OK || c.status == ZEF_ERR_CRC) {
      EXPECT_EQ(written.data, c.data);
    }
    EXPECT_EQ(zef_entry_test(archive.get(), i), c.status);
  }
}

TEST(EntriesTest, IndexesInAnyOrderAndReadsBetweenOtherCalls) {
  TempDir dir;
  std::vector<RawEntry> entries;
  for (int i = 0; i < 5; ++i) {
    // Lengths and letters differ from entry to entry (entry 3 is 20003 times 'd'), so data from a
    // wrong entry cannot pass for the right one. The odd entries are deflated, so both methods are
    // covered.
    RawEntry entry = MakeStored("e" + std::to_string(i), std::string(20000 + i, char('a' + i)));
    entry.deflate = i % 2 == 1;
    entries.push_back(entry);
  }
  WriteFile(dir / "t.zip", BuildZip(entries));
  ArchivePtr archive = OpenOrFail(dir / "t.zip");
  ASSERT_TRUE(archive);

  zef_entry_info info;
  // The order goes back (4 to 0), repeats an index (3, 3) and skips ahead, so a lookup that just
  // steps forward from the last record would fail.
  for (uint64_t index : {4, 0, 3, 3, 1, 4, 2}) {
    ASSERT_EQ(zef_entry_info_at(archive.get(), index, &info), ZEF_OK);
    EXPECT_EQ(std::string(info.name), entries[index].name);
  }
  // Index 5 is the first one past the five entries.
  EXPECT_EQ(zef_entry_info_at(archive.get(), 5, &info), ZEF_ERR_NO_INDEX);
  EXPECT_EQ(zef_entry_open(archive.get(), 5), ZEF_ERR_NO_INDEX);

  // An entry being read stays readable while other entries are looked at.
  ASSERT_EQ(zef_entry_open(archive.get(), 3), ZEF_OK);
  // The first 100 of 20003 bytes, which leaves the entry half read during the lookups below. Entry
  // 3 is deflated, so the decoder's state has to survive them along with the place in the file.
  std::string data(100, '\0');
  size_t count = 0;
  ASSERT_EQ(zef_entry_read(archive.get(), data.data(), 100, &count), ZEF_OK);
  data.resize(count);
  uint64_t found = 0;
  ASSERT_EQ(zef_entry_info_at(archive.get(), 0, &info), ZEF_OK);
  ASSERT_EQ(zef_locate(archive.get(), "e4", 2, &found), ZEF_OK);
  EXPECT_EQ(found, 4u);
  std::string piece(65536, '\0');
  int status;
  // The loop ends on a failure as well as on the end of the data, hence the check of status after
  // it.
  while ((status = zef_entry_read(archive.get(), piece.data(), piece.size(), &count)) == ZEF_OK &&
         count > 0) {
    data.append(piece.data(), count);
  }
  EXPECT_EQ(status, ZEF_OK);
  EXPECT_EQ(data, entries[3].data);
  EXPECT_EQ(zef_entry_close(archive.get()), ZEF_OK);
  // The first close ended the read, so a second close and a further read have no entry to work on
  // and say so.
  EXPECT_EQ(zef_entry_close(archive.get()), ZEF_ERR_NOT_READING);
  EXPECT_EQ(zef_entry_read(archive.get(), piece.data(), 1, &count), ZEF_ERR_NOT_READING);

  // Closed before its end: nothing is checked, and the next entry opens.
  ASSERT_EQ(zef_entry_open(archive.get(), 1), ZEF_OK);
  // 10 of 20001 bytes, so the checksum could not be verified at the close even if it were wanted.
  ASSERT_EQ(zef_entry_read(archive.get(), piece.data(), 10, &count), ZEF_OK);
  EXPECT_EQ(zef_entry_close(archive.get()), ZEF_OK);

  // A write function that stops ends the read at once.
  EXPECT_EQ(zef_entry_write_to(
                archive.get(), 2, [](void*, const void*, size_t) { return 1; }, nullptr),
            ZEF_ERR_STOPPED);
}

// Going back in a long directory starts from a remembered record near the
// index, and still lands on the right entry, in any order.
TEST(EntriesTest, RandomIndexesInALongDirectory) {
  TempDir dir;
  std::vector<RawEntry> entries;
  for (int i = 0; i < 1500; ++i) entries.push_back(MakeStored("n" + std::to_string(i), ""));
  WriteFile(dir / "t.zip", BuildZip(entries));
  ArchivePtr archive = OpenOrFail(dir / "t.zip");
  ASSERT_TRUE(archive);
  uint64_t index = 1499;
  for (int round = 0; round < 3000; ++round) {
    // A fixed sequence that jumps about, so a failure repeats on the next run: 1499 is followed by
    // 1094, then 899, then 194.
    index = (index * 7919 + 13) % 1500;
    zef_entry_info info;
    ASSERT_EQ(zef_entry_info_at(archive.get(), index, &info), ZEF_OK) << index;
    ASSERT_EQ(std::string(info.name), "n" + std::to_string(index));
  }
}

TEST(EntriesTest, LocateFindsNamesAsTheReaderDoes) {
  TempDir dir;
  const std::string longName = "long/" + std::string(300, 'n');
  // Stored before the plain "abc", so a comparison that stops at the zero byte would answer index
  // 4 for "abc" instead of 5.
  const std::string zeroByte("abc\0hidden", 10);
  WriteFile(dir / "t.zip", BuildZip({MakeStored("docs/Readme.TXT", "r"), MakeStored("b", "b"),
                                     MakeStored("docs/README.txt", "R"), MakeStored(longName, "l"),
                                     MakeStored(zeroByte, "z"), MakeStored("abc", "a")}));
  ArchivePtr archive = OpenOrFail(dir / "t.zip");
  ASSERT_TRUE(archive);
  // A name to look for and the answer; index counts just when status is ZEF_OK.
  struct Lookup {
    std::string name;
    int status;
    uint64_t index;
  };
  const Lookup lookups[] = {
      {"docs/Readme.TXT", ZEF_OK, 0},
      {"docs/README.txt", ZEF_OK, 2},  // the exact bytes win over an earlier folded match
      {"DOCS/readme.txt", ZEF_OK, 0},  // else the first folded match
      {"b", ZEF_OK, 1},
      {"B", ZEF_OK, 1},
      {longName, ZEF_OK, 3},  // no length limit
      {"LONG/" + std::string(300, 'N'), ZEF_OK, 3},
      {zeroByte, ZEF_OK, 4},  // zero bytes are part of the name
      {"abc", ZEF_OK, 5},     // not the name cut at its zero byte
      {"docs/Readme.TXT ", ZEF_ERR_NOT_FOUND, 0},
      {"docs\\Readme.TXT", ZEF_ERR_NOT_FOUND, 0},
      {"", ZEF_ERR_NOT_FOUND, 0},
      {std::string(70000, 'x'), ZEF_ERR_NOT_FOUND, 0},
  };
  for (const Lookup& lookup : lookups) {
    SCOPED_TRACE(lookup.name.substr(0, 40));
    // No entry has index 99, so a lookup that reports success without storing an index is noticed.
    uint64_t index = 99;
    EXPECT_EQ(zef_locate(archive.get(), lookup.name.data(), lookup.name.size(), &index),
              lookup.status);
    if (lookup.status == ZEF_OK) {
      EXPECT_EQ(index, lookup.index);
    }
  }
}

// Names as the reader delivers them and the UTC time of the extra fields:
// a Unicode path block beside a code page 437 name, a flagged UTF-8 name
// with an NTFS time, an extended timestamp.
TEST(EntriesTest, UnicodeNamesAndUtcTimesAsTheReaderSeesThem) {
#ifdef _WIN32
  GTEST_SKIP() << "names in the process's UTF-8 code page: Linux only";
#endif
  TempDir dir;
  const std::string cafe = "caf\xC3\xA9.txt";
  RawEntry unicodePath = MakeStored("caf\x82.txt", "accented");
  // The body of a Unicode path block: version 1, the CRC-32 of the name in the header, then the
  // UTF-8 name. The checksum ties the block to that name; with another value a reader should take
  // the block for stale.
  const std::string pathBody = "\x01" + test::Le32(test::Crc32("caf\x82.txt")) + cafe;
  // Two blocks, each with an id and the size of its body. The path body has 1 + 4 + 9 = 14 bytes;
  // the timestamp's 5 are a flag byte saying that a modification time follows, and the time
  // itself.
  unicodePath.extra = test::Le16(0x7075) + test::Le16(static_cast<uint32_t>(pathBody.size())) +
                      pathBody + test::Le16(0x5455) + test::Le16(5) + "\x01" +
                      test::Le32(1721044801);
  RawEntry flagged = MakeStored("\xE6\x97\xA5.txt", "japanese");
  // Flag bit 11 declares the stored name to be UTF-8, so here the delivered and the stored name
  // are the same bytes.
  flagged.flags = 0x800;
  // NTFS times count steps of 100 nanoseconds from 1601. 11644473600 seconds lie between 1601 and
  // 1970, so the value is 13349793601 seconds times 10000000, or 133497936010000000.
  const uint64_t ticks = (uint64_t{1705320001} + 11644473600u) * 10000000u;
  // The 64-bit value goes out as two 32-bit halves, low half first, which is its little-endian
  // form.
  const std::string ticksBytes =
      test::Le32(static_cast<uint32_t>(ticks)) + test::Le32(static_cast<uint32_t>(ticks >> 32));
  // The body is 32 bytes: 4 reserved, 2 for the tag, 2 for its size and 24 for three times of 8
  // bytes each.
  flagged.extra = test::Le16(0x000A) + test::Le16(32) + test::Le32(0) + test::Le16(1) +
                  test::Le16(24) + ticksBytes + ticksBytes + ticksBytes;
  WriteFile(dir / "t.zip", BuildZip({unicodePath, flagged, MakeStored("plain", "p")}));
  ArchivePtr archive = OpenOrFail(dir / "t.zip");
  ASSERT_TRUE(archive);

  // name is what the interface delivers and stored what the archive holds; they differ just for
  // the first entry. The last one has no extra field, hence no UTC time and a zero in its place.
  const struct {
    std::string name;
    std::string stored;
    int hasUtcTime;
    int64_t utcTime;
  } expected[] = {{cafe, "caf\x82.txt", 1, 1721044801},
                  {"\xE6\x97\xA5.txt", "\xE6\x97\xA5.txt", 1, 1705320001},
                  {"plain", "plain", 0, 0}};
  for (uint64_t i = 0; i < 3; ++i) {
    zef_entry_info info;
    ASSERT_EQ(zef_entry_info_at(archive.get(), i, &info), ZEF_OK);
    EXPECT_EQ(std::string(info.name, info.name_length), expected[i].name);
    EXPECT_EQ(info.name[info.name_length], '\0');
    EXPECT_EQ(std::string(info.stored_name, info.stored_name_length), expected[i].stored);
    EXPECT_EQ(info.stored_name[info.stored_name_length], '\0');
    EXPECT_EQ(std::string(info.file_name), expected[i].name);
    EXPECT_EQ(info.has_utc_time, expected[i].hasUtcTime) << expected[i].name;
    EXPECT_EQ(info.utc_time, expected[i].utcTime) << expected[i].name;
    uint64_t index = 99;
    // The search goes by the delivered name, so "café.txt" is found although the header holds it
    // in code page 437.
    EXPECT_EQ(zef_locate(archive.get(), expected[i].name.data(), expected[i].name.size(), &index),
              ZEF_OK);
    EXPECT_EQ(index, i);
  }
}

TEST(EntriesTest, OpenSaysWhyAnArchiveDoesNotOpen) {
  TempDir dir;
  WriteFile(dir / "app.zef", BuildZip({MakeStored("a", "a")}));
  WriteFile(dir / "text.zip", "no archive here");
  test::MakeDirs(dir / "folder.zef");
  struct Attempt {
    std::string path;
    int status;
    int systemError;
  };
  const Attempt attempts[] = {
      {dir / "missing.zef", ZEF_ERR_NO_FILE, ENOENT},
      {dir / "app", ZEF_ERR_NO_FILE, ENOENT},  // no ".zef" is added
      {dir / "folder.zef", ZEF_ERR_IS_FOLDER, EISDIR},
      {dir / "text.zip", ZEF_ERR_NOT_ZIP, 0},
#ifndef _WIN32  // Windows reports ENOENT
      {dir / "app.zef/inside", ZEF_ERR_NO_FILE, ENOTDIR},
#endif
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.path);
    // Some pointer other than null, which is not dereferenced: it shows that a failing open sets
    // the result to null itself. The -1 below does the same for the system error, which must
    // become 0 when the system had no complaint.
    zef_archive* archive = reinterpret_cast<zef_archive*>(&dir);
    int systemError = -1;
    EXPECT_EQ(zef_open(attempt.path.c_str(), &archive, &systemError), attempt.status);
    EXPECT_EQ(archive, nullptr);
    EXPECT_EQ(systemError, attempt.systemError);
  }
  zef_archive* archive = nullptr;
  EXPECT_EQ(zef_open(nullptr, &archive, nullptr), ZEF_ERR_ARGUMENT);
  EXPECT_EQ(zef_open((dir / "app.zef").c_str(), nullptr, nullptr), ZEF_ERR_ARGUMENT);
#ifndef _WIN32
  // The superuser may open a file whatever its mode, so the refusal can be seen just under another
  // user.
  if (geteuid() != 0) {
    WriteFile(dir / "locked.zef", BuildZip({MakeStored("a", "a")}));
    chmod((dir / "locked.zef").c_str(), 0);
    int systemError = 0;
    EXPECT_EQ(zef_open((dir / "locked.zef").c_str(), &archive, &systemError), ZEF_ERR_CANNOT_OPEN);
    EXPECT_EQ(systemError, EACCES);
  }
#endif

  // Null stands for an archive without entries: closing it does nothing and both counts are 0.
  zef_close(nullptr);
  EXPECT_EQ(zef_entry_count(nullptr), 0u);
  EXPECT_EQ(zef_entry_count_claimed(nullptr), 0u);
}

TEST(EntriesTest, AnArchiveWhoseEntriesShareBytesIsRefusedAsOverlapped) {
  std::vector<RawEntry> entries{MakeStored("a.txt", "shared")};
  RawEntry again = entries[0];
  again.name = "b.txt";
  // The second record brings no local header of its own and points at offset 0, where the first
  // entry's header is. Two names then claim the same bytes.
  again.noLocalHeader = true;
  again.localHeaderOffset = 0;
  entries.push_back(again);
  TempDir dir;
  WriteFile(dir / "shared.zip", BuildZip(entries));
  zef_archive* archive = reinterpret_cast<zef_archive*>(1);
  EXPECT_EQ(zef_open((dir / "shared.zip").c_str(), &archive, nullptr), ZEF_ERR_OVERLAPPED);
  EXPECT_EQ(archive, nullptr);
  EXPECT_STREQ(zef_status_text(ZEF_ERR_OVERLAPPED), "overlapped components, possible zip bomb");
}

TEST(EntriesTest, SizesThatLieAreDamagedDataForEveryRead) {
  RawEntry stored = MakeStored("stored.txt", "stored bytes");
  stored.uncompressedSize = 1;
  // The checksum of the one byte the entry claims, so the CRC matches and the refusal can come
  // just from the 11 bytes beyond the claimed size.
  stored.crc32 = test::Crc32("s");
  TempDir dir;
  WriteFile(dir / "lies.zip", BuildZip({test::MakeOneByteBomb("bomb.bin", 16 << 20), stored}));
  ArchivePtr archive = OpenOrFail(dir / "lies.zip");
  ASSERT_NE(archive, nullptr);
  for (uint64_t index : {0, 1}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(zef_entry_test(archive.get(), index), ZEF_ERR_BAD_DATA);
    const Streamed streamed = ReadInPieces(archive.get(), index, 4096);
    EXPECT_EQ(streamed.status, ZEF_ERR_BAD_DATA);
    // Both entries claim a size of 1: a read hands out that byte and nothing past it before it
    // reports the damage.
    EXPECT_EQ(streamed.data.size(), 1u);
    zef_extract_options options{};
    const std::string folder = dir / "out";
    options.folder = folder.c_str();
    EXPECT_EQ(zef_entry_extract(archive.get(), index, &options, nullptr), ZEF_ERR_BAD_DATA);
  }
}

// What only the local header shows: the container says why it refused the
// data, and each read gives that reason, as the central record's flags would.
TEST(EntriesTest, ARefusalOnlyTheLocalHeaderShowsKeepsItsReason) {
  // A byte to change in the local header and the outcome it should give.
  struct Refusal {
    const char* what;
    size_t offset;  // in the local header
    char value;
    int status;
  };
  const Refusal refusals[] = {
      {"encrypted", 6, 1, ZEF_ERR_ENCRYPTED},
      {"another method than the directory's", 8, 8, ZEF_ERR_BAD_ENTRY},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    std::string zip = BuildZip({MakeStored("a.txt", "plain")});
    // The first entry's local header starts the file, so header offsets are file offsets. Byte 6
    // is the low byte of the flags and byte 8 that of the method; the central record keeps its
    // flags of 0 and its method 0.
    zip[refusal.offset] = refusal.value;
    TempDir dir;
    WriteFile(dir / "a.zip", zip);
    ArchivePtr archive = OpenOrFail(dir / "a.zip");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zef_entry_test(archive.get(), 0), refusal.status);
    EXPECT_EQ(ReadInPieces(archive.get(), 0, 4096).status, refusal.status);
    zef_extract_options options{};
    const std::string folder = dir / "out";
    options.folder = folder.c_str();
    EXPECT_EQ(zef_entry_extract(archive.get(), 0, &options, nullptr), refusal.status);
    EXPECT_FALSE(std::filesystem::exists(dir / "out/a.txt"));
  }
}

TEST(EntriesTest, TheCountIsWhatTheDirectoryCanHoldAndTheClaimIsKept) {
  TempDir dir;
  test::Zip64Layout layout;
  // The directory holds one record while the end record claims the largest possible number, so a
  // loop or an allocation that trusted the claim would not finish.
  layout.entries = UINT64_MAX;
  WriteFile(dir / "count.zip", test::BuildZip64({MakeStored("a.txt", "hello")}, layout));
  ArchivePtr archive = OpenOrFail(dir / "count.zip");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(zef_entry_count(archive.get()), 1u);
  EXPECT_EQ(zef_entry_count_claimed(archive.get()), UINT64_MAX);
  EXPECT_EQ(zef_entry_test(archive.get(), 0), ZEF_OK);
  zef_entry_info info;
  EXPECT_EQ(zef_entry_info_at(archive.get(), 1, &info), ZEF_ERR_NO_INDEX);
  uint64_t index = 9;
  EXPECT_EQ(zef_locate(archive.get(), "a.txt", 5, &index), ZEF_OK);
  EXPECT_EQ(index, 0u);
  // A name that is not there makes the search run to its end, which has to be the end of the real
  // records and not that of the claimed count.
  EXPECT_EQ(zef_locate(archive.get(), "b.txt", 5, &index), ZEF_ERR_NOT_FOUND);

  WriteFile(dir / "true.zip", BuildZip({MakeStored("a"), MakeStored("b")}));
  ArchivePtr honest = OpenOrFail(dir / "true.zip");
  ASSERT_NE(honest, nullptr);
  EXPECT_EQ(zef_entry_count(honest.get()), 2u);
  EXPECT_EQ(zef_entry_count_claimed(honest.get()), 2u);
}

TEST(EntriesTest, EveryStatusHasATextOfItsOwn) {
  std::set<std::string> texts;
  // The statuses run downwards without a gap from ZEF_KEPT to ZEF_ERR_CHARSET. A new status below
  // the last one needs this bound moved, or its text goes unchecked.
  for (int status = ZEF_KEPT; status >= ZEF_ERR_CHARSET; --status) {
    const std::string text = zef_status_text(status);
    EXPECT_NE(text, "unknown status") << status;
    // insert reports false for a text already in the set, so two statuses that share a text fail
    // here.
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
  EXPECT_EQ(std::string(zef_status_text(2)), "unknown status");
}

TEST(EntriesTest, ExtractWritesEachEntryOrSaysWhyNot) {
  TempDir dir;
  RawEntry badCrc = MakeStored("bad-crc", "data");
  badCrc.crc32 = 1;
  RawEntry secret = MakeStored("secret", "data");
  secret.flags = 1;
  RawEntry script = MakeStored("d/run.sh", "#!/bin/sh\n");
  script.externalAttributes = 0100755u << 16;
  const std::string big(200000, 'b');
  RawEntry large = MakeStored("d/large", big);
  large.deflate = true;
  WriteFile(dir / "t.zip", BuildZip({MakeStored("a.txt", "new a"), MakeStored("d/", ""), script,
                                     large, MakeStored("../evil", "x"), MakeStored("/abs", "x"),
                                     MakeStored(std::string(300, 'n'), "x"), badCrc, secret}));
  ArchivePtr archive = OpenOrFail(dir / "t.zip");
  ASSERT_TRUE(archive);
  test::MakeDirs(dir / "out");
  WriteFile(dir / "out/a.txt", "old a");

  // The host's side of the callbacks, reached through options.context: the amounts reported, the
  // paths asked about and the answer to give.
  struct Progress {
    std::vector<uint64_t> seen;
    std::vector<std::string> asked;
    int answer = 0;
  } progress;
  const std::string out = dir / "out";
  zef_extract_options options{};
  options.folder = out.c_str();
  options.existing = ZEF_EXISTING_KEEP;
  options.context = &progress;
  // Lambdas without captures turn into plain function pointers, which the options need; that is
  // why the state travels through context.
  options.progress = [](void* context, uint64_t done) {
    static_cast<Progress*>(context)->seen.push_back(done);
  };
  options.ask = [](void* context, const char* path) {
    static_cast<Progress*>(context)->asked.push_back(path);
    return static_cast<Progress*>(context)->answer;
  };
  // A name of 300 bytes is the file system's to refuse, with its reason.
  const int expected[] = {ZEF_KEPT,     ZEF_OK,        ZEF_OK,      ZEF_OK,           ZEF_ERR_NAME,
                          ZEF_ERR_NAME, ZEF_ERR_WRITE, ZEF_ERR_CRC, ZEF_ERR_ENCRYPTED};
  // The position in expected is the entry's index. A refused entry does not end the loop, so the
  // later ones show that extraction goes on working after a failure.
  for (uint64_t i = 0; i < zef_entry_count(archive.get()); ++i) {
    int systemError = 0;
    EXPECT_EQ(zef_entry_extract(archive.get(), i, &options, &systemError), expected[i]) << i;
#ifndef _WIN32
    if (expected[i] == ZEF_ERR_WRITE) {
      EXPECT_EQ(systemError, ENAMETOOLONG);
    }
#endif
  }
  EXPECT_EQ(test::ReadFile(dir / "out/a.txt"), "old a");
  EXPECT_EQ(test::ReadFile(dir / "out/d/large"), big);
#ifndef _WIN32
  EXPECT_EQ(test::ModeOf(dir / "out/d/run.sh") & 0777, 0755u);
#endif
  // From the folder "out" the name "../evil" would lead here, beside it.
  EXPECT_FALSE(test::PathExists(dir / "evil"));
  ASSERT_FALSE(progress.seen.empty());
  // The total of 200000 is reported once, on completion, and not repeated at the close. The many
  // smaller amounts are what the next check counts.
  EXPECT_EQ(std::count(progress.seen.begin(), progress.seen.end(), big.size()), 1);
  EXPECT_GT(progress.seen.size(), 10u) << "progress comes inside one file";

  // Asked through the host's function: no keeps the file, yes replaces it.
  options.existing = ZEF_EXISTING_ASK;
  EXPECT_EQ(zef_entry_extract(archive.get(), 0, &options, nullptr), ZEF_KEPT);
  progress.answer = 1;
  EXPECT_EQ(zef_entry_extract(archive.get(), 0, &options, nullptr), ZEF_OK);
  // Two questions for the two calls just made, both with the full path: under ZEF_EXISTING_KEEP
  // the first round did not ask at all.
  EXPECT_EQ(progress.asked, std::vector<std::string>(2, dir / "out/a.txt"));
  EXPECT_EQ(test::ReadFile(dir / "out/a.txt"), "new a");

  // Junk paths: the last part of the name, in the current folder.
  test::ScopedChdir cd(dir / "out");
  options.junk_paths = 1;
  options.existing = ZEF_EXISTING_REPLACE;
  EXPECT_EQ(zef_entry_extract(archive.get(), 2, &options, nullptr), ZEF_OK);
  EXPECT_EQ(test::ReadFile(dir / "out/run.sh"), "#!/bin/sh\n");
  EXPECT_EQ(zef_entry_extract(archive.get(), 9, &options, nullptr), ZEF_ERR_NO_INDEX);
  EXPECT_EQ(zef_entry_extract(archive.get(), 0, nullptr, nullptr), ZEF_ERR_ARGUMENT);
}

// A link that would lead out of the folder is refused for what it is,
// before anything is made and without a catalog message; its depth counts.
TEST(EntriesTest, ExtractRefusesLinksThatLeadOut) {
  const struct {
    const char* name;
    const char* target;
    int junk;
    int expected;
  } cases[] = {
      {"abs", "/etc/passwd", 0, ZEF_ERR_LINK_TARGET},
      {"drive", "C:x", 0, ZEF_ERR_LINK_TARGET},
      {"top-up", "../x", 0, ZEF_ERR_LINK_TARGET},
      {"lib/too-far", "../../x", 0, ZEF_ERR_LINK_TARGET},
      {"empty", "", 0, ZEF_ERR_LINK_TARGET},
      {"lib/up", "../x", 1, ZEF_ERR_LINK_TARGET},  // junked, it sits in the folder itself
#ifndef _WIN32
      {"lib/up", "../x", 0, ZEF_OK},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " -> " + c.target);
    // A new folder for each case, so the check for emptiness below sees what this link alone left
    // behind.
    TempDir dir;
    test::MakeDirs(dir / "out");
    WriteFile(dir / "t.zip", BuildZip({MakeStored(c.name, c.target, 0120777)}));
    ArchivePtr archive = OpenOrFail(dir / "t.zip");
    ASSERT_TRUE(archive);
    test::ScopedChdir cd(dir / "out");
    zef_extract_options options{};
    options.junk_paths = c.junk;
    test::ChannelCapture capture;
    EXPECT_EQ(zef_entry_extract(archive.get(), 0, &options, nullptr), c.expected);
    // Nothing may be left on a refusal, not even the folder "lib" that the link's name would need.
    if (c.expected != ZEF_OK) {
      EXPECT_EQ(capture.ErrorText(), "");
      EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    }
  }
  TempDir dir;
  // This target does not lead out of the folder; its 5000 bytes are more than the 4096 that Linux
  // allows for a path.
  WriteFile(dir / "long.zip", BuildZip({MakeStored("l", std::string(5000, 'a'), 0120777)}));
  ArchivePtr archive = OpenOrFail(dir / "long.zip");
  ASSERT_TRUE(archive);
  const std::string out = dir / "out";
  zef_extract_options options{};
  options.folder = out.c_str();
  EXPECT_EQ(zef_entry_extract(archive.get(), 0, &options, nullptr), ZEF_ERR_LINK_TARGET);
}

// Names written on Windows in code page 932 carry no UTF-8 flag; opened
// with their character set they are converted, found, listed and extracted
// under their real names, and a trail byte 0x5C splits nothing.
TEST(EntriesTest, NamesInAnotherCharacterSetAreConverted) {
  // Converted names come out in the process's code page, so it is set to UTF-8 for the comparisons
  // with utf8File.
  test::CodePageScope utf8(kUtf8CodePage);
  TempDir dir;
  const std::string sjisFile = "\x83\x5C\x83\x74\x83\x67/\x95\x5C.txt";  // ソフト/表.txt
  const std::string utf8File = "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88/\xE8\xA1\xA8.txt";
  const std::string broken = "\x83\x7F.txt";  // no such character in code page 932
  WriteFile(dir / "t.zip", BuildZip({MakeStored(sjisFile, "hyou"), MakeStored("plain.txt", "p"),
                                     MakeStored(broken, "b")}));
  zef_open_options options{};
  options.names_charset = "CP932";
  zef_archive* opened = nullptr;
  ASSERT_EQ(zef_open_with_options((dir / "t.zip").c_str(), &options, &opened, nullptr), ZEF_OK);
  // From here the pointer closes the archive, so opened can be used again for the next open
  // without losing this one.
  ArchivePtr archive(opened, zef_close);
  zef_entry_info info;
  ASSERT_EQ(zef_entry_info_at(archive.get(), 0, &info), ZEF_OK);
  EXPECT_EQ(std::string(info.name, info.name_length), utf8File);
  EXPECT_EQ(std::string(info.stored_name, info.stored_name_length), sjisFile);
  EXPECT_EQ(info.name_in_code_page, 1);
  ASSERT_EQ(zef_entry_info_at(archive.get(), 1, &info), ZEF_OK);
  EXPECT_EQ(std::string(info.name), "plain.txt");
  ASSERT_EQ(zef_entry_info_at(archive.get(), 2, &info), ZEF_OK);
  // The name that cannot be converted is still listed, marked with 0; extracting it is what fails,
  // with ZEF_ERR_NAME further down.
  EXPECT_EQ(info.name_in_code_page, 0);
  uint64_t index = 99;
  EXPECT_EQ(zef_locate(archive.get(), utf8File.data(), utf8File.size(), &index), ZEF_OK);
  EXPECT_EQ(index, 0u);
  // With a character set given, entries go by their converted names; the stored bytes no longer
  // find them.
  EXPECT_EQ(zef_locate(archive.get(), sjisFile.data(), sjisFile.size(), &index), ZEF_ERR_NOT_FOUND);

  const std::string out = dir / "out";
  zef_extract_options extract{};
  extract.folder = out.c_str();
  EXPECT_EQ(zef_entry_extract(archive.get(), 0, &extract, nullptr), ZEF_OK);
  EXPECT_EQ(test::ReadFile(dir / ("out/" + utf8File)), "hyou");
  EXPECT_EQ(zef_entry_extract(archive.get(), 2, &extract, nullptr), ZEF_ERR_NAME);
  // More than two items would mean that a 0x5C inside a character was taken for a separator, or
  // that the refused name left something behind.
  size_t made = 0;  // the folder and its file
  for (auto it = std::filesystem::recursive_directory_iterator(out);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    ++made;
  }
  EXPECT_EQ(made, 2u);

  // Without the option the stored bytes are the names, as before.
  ASSERT_EQ(zef_open_with_options((dir / "t.zip").c_str(), nullptr, &opened, nullptr), ZEF_OK);
  ArchivePtr plain(opened, zef_close);
  ASSERT_EQ(zef_entry_info_at(plain.get(), 0, &info), ZEF_OK);
  EXPECT_EQ(std::string(info.name, info.name_length), sjisFile);

  options.names_charset = "NO-SUCH-CHARSET";
  EXPECT_EQ(zef_open_with_options((dir / "t.zip").c_str(), &options, &opened, nullptr),
            ZEF_ERR_CHARSET);
  EXPECT_EQ(opened, nullptr);
}

// Info-ZIP's and Python's archives: what the interface reports and reads
// matches what zipfile finds in them.
TEST(EntriesTest, PeerArchivesMatchPythonsView) {
#ifdef _WIN32
  GTEST_SKIP() << "Info-ZIP zip and Python run on the Linux side";
#else
  TempDir dir;
  test::MakeDirs(dir / "src/sub/empty");
  WriteFile(dir / "src/sub/text.txt", std::string(30000, 't') + "\n");
  WriteFile(dir / "src/run.sh", "#!/bin/sh\necho hi\n");
  chmod((dir / "src/run.sh").c_str(), 0755);
  WriteFile(dir / "src/nothing", "");
  ASSERT_EQ(symlink("run.sh", (dir / "src/link").c_str()), 0);
  // With -y zip stores the symbolic link as a link; without it the entry would hold the content of
  // run.sh and the checks on "link" below would fail.
  ASSERT_EQ(
      test::RunCommand("cd " + test::ShellQuote(dir / "src") + " && zip -q -r -y ../infozip.zip .")
          .exitCode,
      0);
  const std::string python = dir / "python.zip";
  // Four kinds of entry: 768 stored bytes that include each byte value three times, a folder,
  // deflated text and an empty file.
  ASSERT_EQ(
      test::RunPython(dir, "import zipfile\nz = zipfile.ZipFile('" + python + "', 'w')\n" +
                               "z.writestr('stored.bin', bytes(range(256)) * 3)\n"
                               "z.writestr(zipfile.ZipInfo('folder/'), b'')\n"
                               "z.writestr('deflated.txt', 'abc' * 5000, zipfile.ZIP_DEFLATED)\n"
                               "z.writestr('empty', b'')\n"
                               "z.close()\n")
          .exitCode,
      0);

  for (const std::string name : {"infozip.zip", "python.zip"}) {
    SCOPED_TRACE(name);
    // One line for each entry, compared as text with the lines built below: the order of the
    // fields, the eight hex digits, the octal mode and the True or False must match there exactly.
    const test::CommandResult view = test::RunPython(
        dir,
        "import zipfile\nfor i in zipfile.ZipFile('" + (dir / name) +
            "').infolist():\n"
            "  print(i.filename, i.file_size, i.compress_size, '%08x' % i.CRC, i.compress_type,\n"
            "        '%o' % (i.external_attr >> 16), i.create_system, i.is_dir())\n");
    ASSERT_EQ(view.exitCode, 0) << view.output;
    const std::string& expected = view.output;
    std::ostringstream actual;
    ArchivePtr archive = OpenOrFail(dir / name);
    ASSERT_TRUE(archive);
    for (uint64_t i = 0; i < zef_entry_count(archive.get()); ++i) {
      zef_entry_info info;
      ASSERT_EQ(zef_entry_info_at(archive.get(), i, &info), ZEF_OK);
      // Eight hex digits and the terminator.
      char crc[9];
      std::snprintf(crc, sizeof crc, "%08x", info.crc32);
      std::ostringstream mode;
      mode << std::oct << (info.external_attributes >> 16);
      actual << info.name << ' ' << info.size << ' ' << info.compressed_size << ' ' << crc << ' '
             << info.method << ' ' << mode.str() << ' ' << (info.version_made_by >> 8) << ' '
             << (info.kind == ZEF_KIND_FOLDER ? "True" : "False") << '\n';
      // Copied before the read below, so the checks after it do not depend on the name pointer
      // staying valid while the archive is at work.
      const std::string entryName = info.name;
      const uint32_t expectedCrc = info.crc32;
      const uint64_t expectedSize = info.size;
      const Streamed read = WriteTo(archive.get(), i);
      EXPECT_EQ(read.status, ZEF_OK) << entryName;
      EXPECT_EQ(read.data.size(), expectedSize) << entryName;
      EXPECT_EQ(test::Crc32(read.data), expectedCrc) << entryName;
      if (entryName == "link") {
        EXPECT_EQ(read.data, "run.sh");
        zef_entry_info link;
        ASSERT_EQ(zef_entry_info_at(archive.get(), i, &link), ZEF_OK);
        EXPECT_EQ(link.kind, ZEF_KIND_LINK);
      }
      if (entryName == "run.sh") {
        zef_entry_info script;
        ASSERT_EQ(zef_entry_info_at(archive.get(), i, &script), ZEF_OK);
        EXPECT_EQ(script.unix_mode, 0100755u);
      }
    }
    // Compared as one text, so a missing entry, an extra one or another order fails as surely as a
    // wrong field.
    EXPECT_EQ(actual.str(), expected);
  }
#endif
}

// The archive's file, except that once armed, one read at or after from
// fails (EIO), as a one-off error of the disk would.
class OneFailingReadIO : public ZipFileIO {
 public:
  // from is an offset in the archive's file. It is compared with the place where a read starts, so
  // a read that starts before it goes through whole, even if it runs past it.
  explicit OneFailingReadIO(uint64_t from) : from_(from) {}
  // Separate from the constructor because opening the archive reads the directory, which lies
  // behind the entry's data: armed from the start, the failure would hit the open.
  void Arm() { armed_ = true; }
  uint32_t Read(void* buffer, uint32_t size) override {
    if (armed_ && !failed_ && Tell() >= from_) {
      // Set before returning, so the next read at the same place succeeds. errno carries the
      // reason, which the test expects back as the system error.
      failed_ = true;
      errno = EIO;
      return 0;
    }
    return ZipFileIO::Read(buffer, size);
  }

 private:
  uint64_t from_;
  bool armed_ = false;
  bool failed_ = false;
};

// The failure is the read's, where it happened: not taken for a write
// failure because a second read would succeed.
TEST(EntriesTest, AReadErrorWhileExtractingIsTheReads) {
  for (const bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    TempDir dir;
    const std::string data = test::PatternData(100000, 3);
    const RawEntry entry = deflate ? test::MakeDeflated("a.bin", data) : MakeStored("a.bin", data);
    WriteFile(dir / "a.zip", BuildZip({entry}));
    test::MakeDirs(dir / "out");
    EntriesArchive archive;
    int openError = 0;
    // The fixed part of a local header is 30 bytes and the name "a.bin" adds 5, so the data starts
    // at 35; this holds as long as the header has no extra field.
    const uint64_t dataStart = 30 + entry.name.size();
    OneFailingReadIO* io = new OneFailingReadIO(dataStart);  // the archive's from here on
    ASSERT_EQ(archive.Open((dir / "a.zip").c_str(), &openError, io), ZEF_OK);
    io->Arm();
    zef_extract_options options{};
    const std::string folder = dir / "out";
    options.folder = folder.c_str();
    test::ChannelCapture capture;
    int error = 0;
    EXPECT_EQ(archive.Extract(0, options, &error), ZEF_ERR_READ);
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(capture.ErrorText(), "Error\nwith zipfile in unzReadCurrentFile\n");
    // The output begun before the failure is gone again: no partial file stays under the entry's
    // name or any other.
    EXPECT_EQ(test::NamesIn(dir / "out"), std::vector<std::string>{});
    // Once: the next extraction reads it whole.
    error = 0;
    // The failure was used up by the first extraction, so the same archive object, still armed,
    // now reads to the end.
    EXPECT_EQ(archive.Extract(0, options, &error), ZEF_OK);
    EXPECT_EQ(test::ReadFile(dir / "out/a.bin"), data);
  }
}

}  // namespace
}  // namespace zef
