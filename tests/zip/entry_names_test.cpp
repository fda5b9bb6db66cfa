// The extra fields the reader takes names and times from, and the rules of
// entry names between archive and process, over hostile bytes as well.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zip/entry_names.h"
#include "zip/extra_fields.h"
#include "zip/zip_archive.h"
#include "zip/zip_headers.h"
#include "zip/zip_test_util.h"

namespace zef::test {
namespace {

// Sets the process-wide code page override for one block. The destructor puts back -1 and not the
// earlier value, so a scope nested in another would end the outer one's override as well.
class CodePageScope {
 public:
  explicit CodePageScope(int codePage) { SetCodePageOverride(codePage); }
  ~CodePageScope() { SetCodePageOverride(-1); }
};

const char kJapaneseUtf8[] = "\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x82\xBD.txt";  // 日本/ソ.txt

// Pointer and length are passed, so zero bytes inside the text count. A test that reads a block
// after the call keeps its string in a variable, so the bytes outlive the reader.
RecordReader Bytes(const std::string& text) { return RecordReader(text.data(), text.size()); }

// Builds one extra field as the ZIP format lays it out: id, body size, body, with both numbers as
// 16 bits, low byte first. Field(0x0001, "") is the four bytes 01 00 00 00. The size is taken from
// the body, so tests that need a lying size write the header by hand.
std::string Field(uint32_t id, const std::string& body) {
  return Le16(id) + Le16(static_cast<uint32_t>(body.size())) + body;
}

// The body is a version byte of 1, the CRC-32 of the name as stored in the record, then the UTF-8
// name. The CRC ties the field to one stored name; passing another string as stored yields a field
// that must be ignored.
std::string UnicodePath(const std::string& stored, const std::string& utf8) {
  return Field(kUnicodePathId, std::string(1, '\1') + Le32(Crc32(stored)) + utf8);
}

// The low half goes first. The cast in the first call drops the upper 32 bits, which the second
// call then supplies.
std::string Le64(uint64_t value) {
  return Le32(static_cast<uint32_t>(value)) + Le32(static_cast<uint32_t>(value >> 32));
}

// 2024-07-15 12:00:00 UTC.
constexpr int64_t kSummerNoon = 1721044800;
// NTFS counts 100-nanosecond ticks from 1601, and 11644473600 is the number of seconds from there
// to 1970. Here (1721044800 + 11644473600) * 10000000 = 133655184000000000, which fits 64 bits.
constexpr uint64_t kSummerNoonTicks = (uint64_t{kSummerNoon} + 11644473600u) * 10000000u;

// Four reserved bytes, then tag 1 with a size of 24 for three 8-byte times: modification, access,
// creation. The last two are set to 1 and 2, so a reader that took the wrong one would return a
// time in 1601.
std::string NtfsTimes(uint64_t modified) {
  return Field(kNtfsId, Le32(0) + Le16(1) + Le16(24) + Le64(modified) + Le64(1) + Le64(2));
}

// The leading byte is a set of flags; bit 0 says that a modification time follows. The time has
// only 32 bits, whatever the year.
std::string Timestamp(uint32_t modified) {
  return Field(kExtendedTimestampId, std::string(1, '\1') + Le32(modified));
}

TEST(ExtraFieldsTest, FindsAFieldAmongOthersAndStopsAtALyingSize) {
  const std::string extra = Field(0x7875, "uidgid") + Field(0x5455, "\1abcd") + Field(0x0001, "");
  RecordReader body;
  // The wanted block is the second, so the search has to step over the first by its declared size
  // of 6.
  ASSERT_TRUE(FindExtraBlock(Bytes(extra), 0x5455, &body));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.Here()), body.Remaining()), "\1abcd");
  // An empty field is still found: the call returns true with nothing remaining, which differs
  // from the false for a missing id below.
  ASSERT_TRUE(FindExtraBlock(Bytes(extra), 0x0001, &body));
  EXPECT_EQ(body.Remaining(), 0u);
  EXPECT_FALSE(FindExtraBlock(Bytes(extra), 0x000A, &body));

  // A size that runs past the end, a header cut short, nothing at all.
  EXPECT_FALSE(FindExtraBlock(Bytes(Le16(0x5455) + Le16(6) + "\1abcd"), 0x5455, &body));
  // The wanted block behind is intact, but the first one claims 65535 bytes. The search must give
  // up there and not hunt for the id in the bytes that follow.
  EXPECT_FALSE(
      FindExtraBlock(Bytes(Le16(0x7875) + Le16(0xFFFF) + Field(0x5455, "\1abcd")), 0x5455, &body));
  // The tail holds the wanted id and one byte of the size: three bytes where a block header needs
  // four.
  EXPECT_FALSE(FindExtraBlock(Bytes(Field(0x7875, "x") + "\x55\x54\x05"), 0x5455, &body));
  EXPECT_FALSE(FindExtraBlock(RecordReader(), 0x5455, &body));
}

// NTFS times win over the extended timestamp when both are usable, wherever they stand; a damaged
// NTFS field lets the timestamp through. 1234567 ticks past noon are 1234567 * 100 = 123456700
// nanoseconds. One tick after 1601 gives -11644473600 seconds and 100 nanoseconds, so the fraction
// counts upwards even before 1970. An NTFS time of zero means no time.
TEST(ExtraFieldsTest, UtcTimeFromNtfsOrExtendedTimestamp) {
  struct Case {
    const char* label;
    std::string extra;
    bool found;
    int64_t seconds;
    uint32_t nanoseconds;
  } cases[] = {
      {"extended timestamp", Timestamp(kSummerNoon), true, kSummerNoon, 0},
      {"after 2038, unsigned", Timestamp(0xF0000000u), true, 0xF0000000u, 0},
      {"modification flag clear", Field(kExtendedTimestampId, "\2abcd"), false, 0, 0},
      {"timestamp cut short", Field(kExtendedTimestampId, "\1abc"), false, 0, 0},
      {"timestamp empty", Field(kExtendedTimestampId, ""), false, 0, 0},
      {"ntfs", NtfsTimes(kSummerNoonTicks + 1234567), true, kSummerNoon, 123456700},
      {"ntfs before 1970", NtfsTimes(1), true, -11644473600, 100},
      {"ntfs zero time", NtfsTimes(0), false, 0, 0},
      {"ntfs wins over the timestamp", Timestamp(5) + NtfsTimes(kSummerNoonTicks), true,
       kSummerNoon, 0},
      {"bad ntfs leaves the timestamp",
       Field(kNtfsId, Le32(0) + Le16(1) + Le16(8) + Le64(9)) + Timestamp(5), true, 5, 0},
      {"ntfs times after another tag",
       Field(kNtfsId, Le32(0) + Le16(7) + Le16(2) + "zz" + Le16(1) + Le16(24) +
                          Le64(kSummerNoonTicks) + Le64(0) + Le64(0)),
       true, kSummerNoon, 0},
      {"ntfs tag size past the field",
       Field(kNtfsId, Le32(0) + Le16(1) + Le16(0xFFFF) + Le64(kSummerNoonTicks)), false, 0, 0},
      {"ntfs reserved bytes only", Field(kNtfsId, Le32(0)), false, 0, 0},
      {"ntfs cut inside the reserved bytes", Field(kNtfsId, "ab"), false, 0, 0},
      {"ntfs tag header cut", Field(kNtfsId, Le32(0) + "\1"), false, 0, 0},
      {"neither", Field(0x7875, "abc"), false, 0, 0},
  };
  for (const Case& c : cases) {
    UtcTime time;
    // The MS-DOS time passed is 0, which gives no hint about the era, so the 32-bit timestamp is
    // taken as unsigned: 0xF0000000 stays 4026531840 and does not turn negative.
    EXPECT_EQ(FindUtcModificationTime(Bytes(c.extra), 0, &time), c.found) << c.label;
    // Without a time found, nothing is claimed about what the output holds.
    if (!c.found) continue;
    EXPECT_EQ(time.seconds, c.seconds) << c.label;
    EXPECT_EQ(time.nanoseconds, c.nanoseconds) << c.label;
  }
}

// The MS-DOS date and time of a record (local time; here as written in UTC).
uint32_t Dos(uint32_t year, uint32_t month, uint32_t day, uint32_t hour = 12) {
  // The year since 1980 starts at bit 25, the month at 21, the day at 16 and the hour at 11;
  // minutes and seconds stay zero. Dos(2024, 7, 15) is 44, 7, 15 and 12 in those places,
  // 0x58EF6000.
  return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11);
}

// Info-ZIP writes the low 32 bits of the time: before 1970 negative, after
// 2106 wrapped. The MS-DOS time beside it (clamped to 1980-2107, hours off
// in another zone) tells which time the bits are.
TEST(ExtraFieldsTest, TheExtendedTimestampIsTheTimeNearestTheDosTime) {
  struct Case {
    const char* label;
    int64_t time;          // what was written, as its low 32 bits
    uint32_t dosDateTime;  // the record's MS-DOS time
    // Candidates lie 2^32 seconds apart, and the one nearest the MS-DOS time is expected. The 1960
    // time is written as 3992524097; a record date of 1980 (315532800) is about 618 million
    // seconds from -302443199 but 3677 million from the unsigned reading. The 2110 time is written
    // as 123010304, and the date in 2107 adds 2^32 back. Month 0 gives no date, so there the bare
    // 123010304 stands.
    int64_t expected;
  } cases[] = {
      {"1960, the DOS time clamped to 1980", -302443199, Dos(1980, 1, 1, 0), -302443199},
      {"1975, the DOS time clamped to 1980", 163141567, Dos(1980, 1, 1, 0), 163141567},
      {"2024", kSummerNoon, Dos(2024, 7, 15), kSummerNoon},
      {"2024, the DOS time 14 hours off", kSummerNoon, Dos(2024, 7, 15, 22), kSummerNoon},
      {"2040", 2211760922, Dos(2040, 2, 2), 2211760922},
      {"2106", 4294967295, Dos(2106, 2, 7), 4294967295},
      {"2110, the DOS time clamped to 2107", 4417977600, Dos(2107, 12, 31, 23), 4417977600},
      {"2040 without a DOS time", 2211760922, 0, 2211760922},
      {"a DOS month 0 names no date", 4417977600, Dos(2107, 0, 31),
       4417977600 - (int64_t{1} << 32)},
  };
  for (const Case& c : cases) {
    UtcTime time;
    // The cast keeps the low 32 bits, as a writer of the field would. ASSERT is used because the
    // seconds mean nothing after a failed call.
    ASSERT_TRUE(FindUtcModificationTime(Bytes(Timestamp(static_cast<uint32_t>(c.time))),
                                        c.dosDateTime, &time))
        << c.label;
    EXPECT_EQ(time.seconds, c.expected) << c.label;
  }
}

TEST(ExtraFieldsTest, UnicodePathOnlyWithVersionOneAndTheStoredNamesCrc) {
  const std::string stored = "caf\x82.txt";  // as code page 437 has it
  const std::string utf8 = "caf\xC3\xA9.txt";
  struct Case {
    const char* label;
    // Only the field's body, without id and size, since that is what DecodeUnicodePath takes.
    std::string body;
    bool found;
  } cases[] = {
      {"matching", std::string(1, '\1') + Le32(Crc32(stored)) + utf8, true},
      {"other crc", std::string(1, '\1') + Le32(Crc32(stored) ^ 1) + utf8, false},
      {"version 2", std::string(1, '\2') + Le32(Crc32(stored)) + utf8, false},
      {"no name", std::string(1, '\1') + Le32(Crc32(stored)), false},
      {"cut crc", std::string(1, '\1') + "ab", false},
      {"empty", "", false},
      {"zero byte in the name", std::string(1, '\1') + Le32(Crc32(stored)) + std::string("a\0b", 3),
       false},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that a refused field can be seen to leave the output as it was.
    std::string name = "unchanged";
    EXPECT_EQ(DecodeUnicodePath(Bytes(c.body), stored, &name), c.found) << c.label;
    EXPECT_EQ(name, c.found ? utf8 : "unchanged") << c.label;
  }
}

// The check is strict, not just a look at lead and continuation bytes. C0 AF would decode to 0x2F,
// a slash in two bytes; ED A0 80 to U+D800, half of a surrogate pair; F4 90 80 80 to 0x110000, one
// past the last code point. Empty text is valid.
TEST(EntryNamesTest, Utf8Validity) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain.txt", true},
      {"caf\xC3\xA9", true},
      {"\xE6\x97\xA5\xE6\x9C\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"caf\xE9", false},           // Latin-1
      {"\x93\xFA\x96\x7B", false},  // code page 932
      {"\xC0\xAF", false},          // overlong '/'
      {"\xE0\x80\xAF", false},      // overlong '/'
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xC3", false},              // cut
      {"\xE6\x97", false},          // cut
      {"\x80", false},              // stray continuation
      {"\xC3\x28", false},          // no continuation
      {"\xFF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text.data(), c.text.size()), c.valid) << c.text;
  }
}

TEST(EntryNamesTest, Bit11OnlyForUtf8NamesWithNonAsciiUnderAUtf8CodePage) {
  const std::string names[] = {"plain.txt", "caf\xC3\xA9.txt", "caf\xE9.txt"};
  // The third name gets no flag although it has a byte above 127: E9 followed by a dot is not
  // UTF-8, and the flag would promise that it is.
  const uint32_t utf8Flags[] = {0, kFlagUtf8Name, 0};
  for (size_t i = 0; i < 3; ++i) {
    {
      CodePageScope cp(kUtf8CodePage);
      EXPECT_EQ(NameFlagsForWriting(names[i].data(), names[i].size()), utf8Flags[i]) << names[i];
    }
    CodePageScope cp(932);
    // Under code page 932 even the bytes that happen to be valid UTF-8 go unflagged, because names
    // there are in that code page.
    EXPECT_EQ(NameFlagsForWriting(names[i].data(), names[i].size()), 0u) << names[i];
  }
}

// A process whose names are UTF-8 where the system's other programs store
// names in a code page of their own (zef.exe on Windows): what that code
// page holds is stored in it without the flag, the rest as UTF-8 with it,
// and no two names meet.
TEST(EntryNamesTest, UnderAStoredCharsetNamesItHoldsGoInItAndTheRestAsFlaggedUtf8) {
  CodePageScope cp(kUtf8CodePage);
  const struct {
    // An empty charset means there is none to store names in, so a non-ASCII name stays UTF-8 and
    // is flagged. Some literals below are split after a hex escape because the following e is
    // itself a hex digit and would become part of the escape.
    const char* charset;
    std::string name;
    // In code page 932 the second byte of some characters is 5C, the code of a backslash. Those
    // rows show that such a byte passes through both directions as part of its character.
    std::string stored;
    uint32_t flags;
  } cases[] = {
      {"CP1252", "bf/cafe.txt", "bf/cafe.txt", 0},
      {"CP1252", "bf/caf\xC3\xA9.txt", "bf/caf\xE9.txt", 0},
      {"CP1252",
       "Stra\xC3\x9F"
       "e.txt",
       "Stra\xDF"
       "e.txt",
       0},
      {"CP1252", "\xE8\xA1\xA8/\xE3\x82\xBD", "\xE8\xA1\xA8/\xE3\x82\xBD", kFlagUtf8Name},
      {"CP1252", "\xD0\x96.txt", "\xD0\x96.txt", kFlagUtf8Name},  // Cyrillic
      {"CP1252", "smile\xF0\x9F\x98\x80.txt", "smile\xF0\x9F\x98\x80.txt", kFlagUtf8Name},
      {"CP932", "\xE8\xA1\xA8/\xE3\x82\xBD", "\x95\x5C/\x83\x5C", 0},  // 表/ソ
      {"CP932", "\xE8\x83\xBD.txt", "\x94\x5C.txt", 0},                // 能
      {"CP932", "\xD0\x96.txt", "\x84\x47.txt", 0},
      // No look-alike: é is no e, ß no ss.
      {"CP932", "bf/caf\xC3\xA9.txt", "bf/caf\xC3\xA9.txt", kFlagUtf8Name},
      {"CP932",
       "Stra\xC3\x9F"
       "e.txt",
       "Stra\xC3\x9F"
       "e.txt",
       kFlagUtf8Name},
      {"CP932", "smile\xF0\x9F\x98\x80.txt", "smile\xF0\x9F\x98\x80.txt", kFlagUtf8Name},
      {"", "bf/caf\xC3\xA9.txt", "bf/caf\xC3\xA9.txt", kFlagUtf8Name},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + c.name);
    std::string stored;
    EXPECT_EQ(NameForWriting(c.name.data(), c.name.size(), c.charset, &stored), c.flags);
    EXPECT_EQ(stored, c.stored);
    // And it reads back as the name it was.
    std::string name;
    // The expected flags go back in with the stored bytes: they alone tell the reader whether to
    // decode from the charset or as UTF-8, since no Unicode path field is given.
    EXPECT_TRUE(EntryNameInCodePage(stored, c.flags, Bytes(""), c.charset, &name));
    EXPECT_EQ(name, c.name);
  }
}

TEST(EntryNamesTest, UnderAStoredCharsetUnflaggedNamesAreReadInIt) {
  CodePageScope cp(kUtf8CodePage);
  const struct {
    const char* charset;
    std::string stored;
    // False when the stored bytes are not valid in the charset. With an empty charset no
    // conversion takes place, so a lone E9 passes as it is.
    bool fits;
    std::string name;
  } cases[] = {
      {"CP1252", "caf\xE9.txt", true, "caf\xC3\xA9.txt"},
      {"CP932", "\x93\xFA\x96\x7B/\x83\x5C.txt", true, kJapaneseUtf8},
      {"CP932", "plain.txt", true, "plain.txt"},
      {"CP932", "\x81", false, ""},  // a lead byte without its trail byte
      {"", "caf\xE9.txt", true, "caf\xE9.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + c.stored);
    std::string name;
    EXPECT_EQ(EntryNameInCodePage(c.stored, 0, Bytes(""), c.charset, &name), c.fits);
    // The name left behind by a failed conversion is not pinned down here.
    if (c.fits) {
      EXPECT_EQ(name, c.name);
    }
  }
}

// The order of sources is the UTF-8 flag, then a Unicode path field whose CRC matches and whose
// text is UTF-8, then the stored bytes. A source that fails its check is passed over without an
// error: a flagged name that is not UTF-8 comes back as stored and still counts as convertible.
TEST(EntryNamesTest, TheNameTheProcessSees) {
  const std::string cp437 = "caf\x82.txt";
  const std::string utf8 = "caf\xC3\xA9.txt";
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x82\xBD.txt";
  const std::string emoji = "\xF0\x9F\x98\x80.txt";
  struct Case {
    const char* label;
    int codePage;
    std::string stored;
    uint32_t flags;
    std::string extra;
    // False only if the code page lacks a character of the name. The name is then still delivered,
    // with a question mark for the character: the four bytes of the emoji become one.
    bool convertible;
    std::string name;
  } cases[] = {
      {"stored bytes", kUtf8CodePage, cp437, 0, "", true, cp437},
      {"flagged", kUtf8CodePage, utf8, kFlagUtf8Name, "", true, utf8},
      {"unicode path", kUtf8CodePage, cp437, 0, UnicodePath(cp437, utf8), true, utf8},
      {"unicode path beside others", kUtf8CodePage, cp437, 0,
       Field(0x5455, "\1abcd") + UnicodePath(cp437, utf8), true, utf8},
      {"unicode path of another name", kUtf8CodePage, cp437, 0, UnicodePath("other", utf8), true,
       cp437},
      {"unicode path not utf-8", kUtf8CodePage, cp437, 0, UnicodePath(cp437, "caf\xE9"), true,
       cp437},
      {"flag wins over the field", kUtf8CodePage, utf8, kFlagUtf8Name, UnicodePath(utf8, "x"), true,
       utf8},
      {"flagged, not utf-8", kUtf8CodePage, "caf\xE9", kFlagUtf8Name, "", true, "caf\xE9"},
      {"flagged, code page 932", 932, japanese, kFlagUtf8Name, "", true,
       "\x93\xFA\x96\x7B/\x83\x5C.txt"},
      {"unicode path, code page 932", 932, "x.txt", 0, UnicodePath("x.txt", japanese), true,
       "\x93\xFA\x96\x7B/\x83\x5C.txt"},
      {"ascii, code page 932", 932, "a/b.txt", kFlagUtf8Name, "", true, "a/b.txt"},
      {"stored bytes, code page 932", 932, "\x93\xFA.txt", 0, "", true, "\x93\xFA.txt"},
      {"emoji, code page 932", 932, emoji, kFlagUtf8Name, "", false, "?.txt"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that each case runs under its own code page and the override is
    // gone before the next.
    CodePageScope cp(c.codePage);
    std::string name;
    EXPECT_EQ(EntryNameInCodePage(c.stored, c.flags, Bytes(c.extra), &name), c.convertible)
        << c.label;
    EXPECT_EQ(name, c.name) << c.label;
  }
}

const char kJapanese[] = "\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x82\xBD.txt";  // 日本/ソ.txt
const char kJapaneseIn932[] = "\x93\xFA\x96\x7B/\x83\x5C.txt";
const char kEmoji[] = "\xF0\x9F\x98\x80.txt";
const char kCafe[] = "caf\xC3\xA9.txt";

// The entry comes by value, so the caller's is untouched. Flags are replaced, not added to:
// leaving the argument out clears whatever the entry had.
RawEntry WithExtra(RawEntry entry, const std::string& extra, uint16_t flags = 0) {
  entry.extra = extra;
  entry.flags = flags;
  return entry;
}

// An archive in the shapes peers write: a code page 437 name with the
// Unicode path beside it, flagged UTF-8 names, times in NTFS and extended
// timestamp blocks, and a timestamp cut short.
std::string PeerShapedArchive() {
  // The read tests address these entries by index, 0 to 5, so a new entry or another order means
  // changing their expectations too.
  return BuildZip({
      WithExtra(MakeStored("caf\x82.txt", "cafe"), UnicodePath("caf\x82.txt", kCafe)),
      WithExtra(MakeStored(kJapanese, "jp"), "", kFlagUtf8Name),
      WithExtra(MakeStored(kEmoji, "emoji"), "", kFlagUtf8Name),
      WithExtra(MakeStored("ntfs.txt", "n"), Timestamp(5) + NtfsTimes(kSummerNoonTicks + 1)),
      WithExtra(MakeStored("ut.txt", "u"), Field(0x7875, "ids") + Timestamp(kSummerNoon)),
      WithExtra(MakeStored("cut.txt", "c"), Field(kExtendedTimestampId, "\1ab")),
  });
}

struct ReadEntry {
  std::string name;
  ZipEntryInfo info;
};

// Moves the archive's current entry from first to last. The loop ends on any status but kOk, a
// failure as well as the end of the list, which is why callers check the number of entries before
// they index.
std::vector<ReadEntry> ReadEntries(UnzipArchive& archive) {
  std::vector<ReadEntry> entries;
  for (ZipStatus s = archive.GoToFirstFile(); s == ZipStatus::kOk; s = archive.GoToNextFile()) {
    ReadEntry e;
    char name[256];
    EXPECT_EQ(archive.GetCurrentFileInfo(&e.info, name, sizeof name, nullptr, 0, nullptr, 0),
              ZipStatus::kOk);
    // A name that fills the buffer comes without a terminator, so the length is bounded by the
    // buffer size.
    e.name.assign(name, strnlen(name, sizeof name));
    entries.push_back(e);
  }
  return entries;
}

TEST(EntryNameReadTest, NamesAndTimesAsTheProcessSeesThem) {
  // Set before the archive is opened and kept to the end, so that the listing and the lookups work
  // with names of the same code page.
  CodePageScope cp(kUtf8CodePage);
  TempDir dir;
  WriteFile(dir / "peer.zip", PeerShapedArchive());
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open((dir / "peer.zip").c_str()));

  const std::vector<ReadEntry> entries = ReadEntries(archive);
  ASSERT_EQ(entries.size(), 6u);
  const char* names[] = {kCafe, kJapanese, kEmoji, "ntfs.txt", "ut.txt", "cut.txt"};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, names[i]);
    EXPECT_TRUE(entries[i].info.nameFitsCodePage) << names[i];
    // Only ntfs.txt and ut.txt carry a usable time. The timestamp in cut.txt has two of its four
    // bytes, and the entry is still listed, just without a UTC time.
    EXPECT_EQ(entries[i].info.hasUtcModificationTime, i == 3 || i == 4) << names[i];
  }
  EXPECT_EQ(entries[3].info.utcModificationTime, kSummerNoon);
  // One tick past noon is 100 nanoseconds. It also shows that the NTFS time was used, not the
  // timestamp of 5 in front of it.
  EXPECT_EQ(entries[3].info.utcModificationNanoseconds, 100u);
  EXPECT_EQ(entries[4].info.utcModificationTime, kSummerNoon);
  // The record's own numbers stay those of the stored name.
  EXPECT_EQ(entries[0].info.nameSize, 8u);

  // The lookup goes by the same names, ASCII letters in either case.
  ASSERT_EQ(archive.LocateFile("CAF\xC3\xA9.TXT"), ZipStatus::kOk);
  EXPECT_EQ(ReadCurrentEntry(archive).data, "cafe");
  // The raw stored bytes no longer find the entry once the Unicode path has replaced them.
  EXPECT_EQ(archive.LocateFile("caf\x82.txt"), ZipStatus::kEndOfList);
  ASSERT_EQ(archive.LocateFile(kEmoji), ZipStatus::kOk);
  EXPECT_EQ(ReadCurrentEntry(archive).data, "emoji");
}

TEST(EntryNameReadTest, UnderCodePage932NamesAreConvertedOrMarked) {
  TempDir dir;
  WriteFile(dir / "peer.zip", PeerShapedArchive());
  CodePageScope cp(932);
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open((dir / "peer.zip").c_str()));

  const std::vector<ReadEntry> entries = ReadEntries(archive);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].name, "caf?.txt");  // code page 932 has no e acute
  EXPECT_FALSE(entries[0].info.nameFitsCodePage);
  EXPECT_EQ(entries[1].name, kJapaneseIn932);
  EXPECT_TRUE(entries[1].info.nameFitsCodePage);
  EXPECT_EQ(entries[2].name, "?.txt");
  EXPECT_FALSE(entries[2].info.nameFitsCodePage);
  EXPECT_TRUE(entries[3].info.nameFitsCodePage);

  // The name to look up is in the process's code page, the same bytes the listing gave.
  ASSERT_EQ(archive.LocateFile(kJapaneseIn932), ZipStatus::kOk);
  EXPECT_EQ(ReadCurrentEntry(archive).data, "jp");
  // A name the code page cannot hold is found under no name, not even the
  // one shown in its place.
  EXPECT_EQ(archive.LocateFile("?.txt"), ZipStatus::kEndOfList);
  EXPECT_EQ(archive.LocateFile(kEmoji), ZipStatus::kEndOfList);
}

TEST(EntryNameWriteTest, OnlyTheUtf8FlagDependsOnTheCodePage) {
  TempDir dir;
  const std::string names[] = {"plain.txt", kCafe, "caf\xE9.txt", kJapanese};
  const auto write = [&](const std::string& path) {
    ZipArchive zip;
    EXPECT_TRUE(zip.Open(path.c_str()));
    ZipNewEntryInfo info;
    // A fixed time keeps the two archives comparable byte for byte; it decodes to 2010-02-15
    // 13:45:30.
    info.dosDateTime = 0x3C6F6DAF;
    for (const std::string& name : names) {
      EXPECT_EQ(zip.OpenFileInZip(name.c_str(), &info, 8, 6), ZipStatus::kOk);
      EXPECT_EQ(zip.WriteFileInZip(name.data(), static_cast<uint32_t>(name.size())),
                ZipStatus::kOk);
    }
    // Close has to come before the file is read back, as it completes the archive with its
    // directory.
    EXPECT_EQ(zip.Close(), ZipStatus::kOk);
    return ReadFile(path);
  };
  std::string utf8;
  {
    CodePageScope cp(kUtf8CodePage);
    utf8 = write(dir / "utf8.zip");
  }
  std::string cp932;
  {
    CodePageScope cp(932);
    cp932 = write(dir / "cp932.zip");
  }

  // Byte for byte the same but for bit 11 of the flags of the UTF-8 names
  // with a byte above 127, in the local header and the central record.
  ASSERT_EQ(utf8.size(), cp932.size());
  std::vector<size_t> differing;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == cp932[i]) continue;
    differing.push_back(i);
    // Flags are 16 bits stored low byte first, so bit 11 (0x0800) shows as 0x08 in the second
    // byte.
    EXPECT_EQ(static_cast<unsigned char>(utf8[i] ^ cp932[i]), 0x08) << i;
  }
  // Two names are flagged, each in its local header and its central record: 2 * 2 = 4.
  EXPECT_EQ(differing.size(), 4u);

  // Read back in the code page it was written in (on Windows the process's
  // own is an ANSI code page, which would convert the flagged names).
  CodePageScope cp(kUtf8CodePage);
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open((dir / "utf8.zip").c_str()));
  const std::vector<ReadEntry> entries = ReadEntries(archive);
  ASSERT_EQ(entries.size(), 4u);
  const bool flagged[] = {false, true, false, true};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].name, names[i]);
    EXPECT_EQ((entries[i].info.flags & kFlagUtf8Name) != 0, flagged[i]) << names[i];
  }

  // Returns from the whole test when Python is absent, so checks that do not need it belong above
  // this line.
  if (!HaveProgram("python3")) return;
  const CommandResult listed =
      RunPython(dir, "import zipfile\nprint(ascii(zipfile.ZipFile('utf8.zip').namelist()))\n");
  EXPECT_EQ(listed.output,
            "['plain.txt', 'caf\\xe9.txt', 'caf\\u0398.txt', "
            "'\\u65e5\\u672c/\\u30bd.txt']\n");
}

}  // namespace
}  // namespace zef::test
