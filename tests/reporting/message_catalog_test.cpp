/*
 * Checks the message catalog twice: as raw tables of identifiers, names and texts, and as the text
 * a handler receives once the emitter has formatted a message. kExpected is the reference for
 * both, so its rows must stay in identifier order and grow with the catalog. Japanese wording is
 * compared with japanese_texts.txt, read at run time, while the English wording is written out
 * here. The message locale override is shared by the whole process, so a test that sets it has to
 * reset it with nullptr before the next one runs.
 */
#include "reporting/message_catalog.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <set>
#include <string>

#include "platform/message_locale.h"
#include "platform/positional_format.h"
#include "platform/text_conversion.h"
#include "reporting/message_emitter.h"
#include "support/channel_capture.h"
#include "support/test_support.h"

namespace zef {
namespace {

using test::ChannelCapture;

// One row ties an identifier to its name, its argument kinds and the finished English text. For
// ZEFARCHIVER_FAILED_TO_STAT the kinds are "sd", so the text shows 'first' for the string and 7
// for the number.
struct ExpectedMessage {
  uint32_t id;
  // Besides being compared with the catalog, the name is the key under which the Japanese source
  // text is looked up.
  const char* name;
  // One letter stands for one argument: 's' for a string, 'd' for a number. The length is
  // therefore also the count of placeholders the Japanese text must use, and "" means the message
  // takes no argument.
  const char* kinds;  // the conversions of the English text, in order
  // The English text with "first", "second", "third" for the strings and 7
  // for the number.
  const char* text;
};

// clang-format off
const ExpectedMessage kExpected[] = {
    {ZEFARCHIVER_FILE_EXISTS, "ZEFARCHIVER_FILE_EXISTS", "s", "The file 'first' already exists and overwrite is not enabled. Stopping."},
    {ZEFARCHIVER_ERROR_OPENING_FILE, "ZEFARCHIVER_ERROR_OPENING_FILE", "s", "Error opening 'first'"},
    {ZEFARCHIVER_MEM_ALLOC_ERROR, "ZEFARCHIVER_MEM_ALLOC_ERROR", "", "Error allocating memory"},
    {ZEFARCHIVER_ERROR_OPENING_IN_ZIP, "ZEFARCHIVER_ERROR_OPENING_IN_ZIP", "s", "Error in opening 'first' in zipfile"},
    {ZEFARCHIVER_ERROR_READING_FILE, "ZEFARCHIVER_ERROR_READING_FILE", "s", "Error reading file 'first'"},
    {ZEFARCHIVER_BAD_ZERO_LENGTH_FILE, "ZEFARCHIVER_BAD_ZERO_LENGTH_FILE", "s", "The file \n 'first' \n is empty (zero bytes long). \n\n This file cannot be added to the ZEF archive because it will cause an error \n when the application or library is run. Add valid content to this file if\n your application or library requires this file."},
    {ZEFARCHIVER_ERROR_WRITING_FILE_IN_ZIP, "ZEFARCHIVER_ERROR_WRITING_FILE_IN_ZIP", "s", "Error in writing 'first' in the zipfile"},
    {ZEFARCHIVER_ERROR_WRITING_FILE, "ZEFARCHIVER_ERROR_WRITING_FILE", "s", "Error in writing 'first'"},
    {ZEFARCHIVER_ERROR_OPENING_FILE_FOR_READ, "ZEFARCHIVER_ERROR_OPENING_FILE_FOR_READ", "s", "Error opening file 'first' for reading."},
    {ZEFARCHIVER_ERROR_CREATING_READER, "ZEFARCHIVER_ERROR_CREATING_READER", "s", "Error creating reader for 'first'."},
    {ZEFARCHIVER_ERROR_SYSTEM_ERROR_TEXT, "ZEFARCHIVER_ERROR_SYSTEM_ERROR_TEXT", "s", "System error text: 'first'"},
    {ZEFARCHIVER_ERROR_CLOSING_FILE_IN_ZIP, "ZEFARCHIVER_ERROR_CLOSING_FILE_IN_ZIP", "s", "Error in closing 'first' in the zipfile."},
    {ZEFARCHIVER_ERROR_CLOSING_FILE, "ZEFARCHIVER_ERROR_CLOSING_FILE", "s", "Error in closing 'first'"},
    {ZEFARCHIVER_ERROR_COMPUTING_ZEF_LINK_TARGET, "ZEFARCHIVER_ERROR_COMPUTING_ZEF_LINK_TARGET", "ss", "Could not compute ZEF archive link target for symbolic link:\n 'first'\n. Data read from symbolic link:\n 'second'\n"},
    {ZEFARCHIVER_ERROR_RELATIVE_PATH_LINK, "ZEFARCHIVER_ERROR_RELATIVE_PATH_LINK", "ss", "Internal error. Symbolic link \n 'first' \n points to 'second' \n which is not an absolute path. You may be able to work around this error by recreating the link using an absolute path to the linked-to file."},
    {ZEFARCHIVER_ERROR_ABSOLUTE_PATH_LINK, "ZEFARCHIVER_ERROR_ABSOLUTE_PATH_LINK", "ss", "Internal error. Symbolic link \n 'first' \n points to 'second' \n which is an absolute path (it should have been a relative path). You may be able to work around this error by recreating the link as a hard link rather than a soft link. (But use caution, as hard links are less forgiving than soft links.)"},
    {ZEFARCHIVER_ERROR_ABSOLUTE_PATH_FILE, "ZEFARCHIVER_ERROR_ABSOLUTE_PATH_FILE", "s", "Internal error. The path to the file 'first' \n is an absolute path (it should have been a relative path)."},
    {ZEFARCHIVER_ERROR_DUPLICATE_SOURCE_FILE, "ZEFARCHIVER_ERROR_DUPLICATE_SOURCE_FILE", "s", "Warning: File \n 'first' \n specified twice in ZEFARCHIVER input list. Are all your relative paths correct?"},
    {ZEFARCHIVER_ERROR_DUPLICATE_DESTINATION_FILE, "ZEFARCHIVER_ERROR_DUPLICATE_DESTINATION_FILE", "sss", "File \n 'first' \n and file 'second' \n both have the same ZIP file destination: \n 'third'\n This will cause the data in the second file to overwrite that in the\n first when archive is unpacked. This is not permitted."},
    {ZEFARCHIVER_ERROR_UNREADABLE_LINK, "ZEFARCHIVER_ERROR_UNREADABLE_LINK", "s", "Could not read linked file data from symbolic link: \n 'first'"},
    {ZEFARCHIVER_CANNOT_CANONICALIZE_RELATIVE_PATH, "ZEFARCHIVER_CANNOT_CANONICALIZE_RELATIVE_PATH", "s", "Cannot canonicalize\n 'first'\n because it begins with ../."},
    {UNZIPDRIVER_ERROR, "UNZIPDRIVER_ERROR", "", "Error"},
    {UNZIPDRIVER_ZIPFILE, "UNZIPDRIVER_ZIPFILE", "", "with zipfile in GetGlobalInfo"},
    {UNZIPDRIVER_FILE_INFO_HEADER, "UNZIPDRIVER_FILE_INFO_HEADER", "", "Length  Method   Size  Ratio   Date    Time   CRC-32     Name \n ------  ------   ----  -----   ----    ----   ------     ----"},
    {UNZIPDRIVER_ZIPFILE_GETCURRENTFILEINFO, "UNZIPDRIVER_ZIPFILE_GETCURRENTFILEINFO", "", "with zipfile in GetCurrentFileInfo"},
    {UNZIPDRIVER_ZIPFILE_GOTONEXTFILE, "UNZIPDRIVER_ZIPFILE_GOTONEXTFILE", "", "with zipfile in GoToNextFile"},
    {UNZIPDRIVER_MEMORY_ERROR, "UNZIPDRIVER_MEMORY_ERROR", "", "Error allocating memory"},
    {UNZIPDRIVER_ZIPFILE_OPENCURRENTFILE, "UNZIPDRIVER_ZIPFILE_OPENCURRENTFILE", "", "with zipfile in OpenCurrentFile"},
    {UNZIPDRIVER_FILE_EXISTS, "UNZIPDRIVER_FILE_EXISTS", "s", "The file 'first' exists. Overwrite ? [y]es, [n]o, [A]ll:"},
    {UNZIPDRIVER_ERROR_OPENING_FILE, "UNZIPDRIVER_ERROR_OPENING_FILE", "s", "Error opening 'first'"},
    {UNZIPDRIVER_ZIPFILE_IN_UNZREADCURRENTFILE, "UNZIPDRIVER_ZIPFILE_IN_UNZREADCURRENTFILE", "", "with zipfile in unzReadCurrentFile"},
    {UNZIPDRIVER_ERROR_WRITING_EXTRACTED_FILE, "UNZIPDRIVER_ERROR_WRITING_EXTRACTED_FILE", "", "Error in writing extracted file"},
    {UNZIPDRIVER_ZIPFILE_IN_CLOSECURRENTFILE, "UNZIPDRIVER_ZIPFILE_IN_CLOSECURRENTFILE", "", "with zipfile in CloseCurrentFile"},
    {UNZIPDRIVER_ZIPFILE_IN_UNZGETGLOBALINFO, "UNZIPDRIVER_ZIPFILE_IN_UNZGETGLOBALINFO", "", "with zipfile in unzGetGlobalInfo"},
    {UNZIPDRIVER_FILE_NOT_FOUND, "UNZIPDRIVER_FILE_NOT_FOUND", "s", "File 'first' not found in the zipfile"},
    {UNZIPDRIVER_ZEF_FILE_DOES_NOT_EXIST, "UNZIPDRIVER_ZEF_FILE_DOES_NOT_EXIST", "s", "The ZEF archive 'first' does not exist!"},
    {UNZIPDRIVER_CANNOT_OPEN_FILE, "UNZIPDRIVER_CANNOT_OPEN_FILE", "ss", "Cannot open ZEF archive file\n 'first'\n or \n 'second.zip'"},
    {UNZIPDRIVER_ERROR_SETTING_PERMISSIONS, "UNZIPDRIVER_ERROR_SETTING_PERMISSIONS", "s", "Error setting permissions of extracted file: \n 'first.'"},
    {UNZIPDRIVER_ERROR_CANNOT_CREATE_SYMLINK, "UNZIPDRIVER_ERROR_CANNOT_CREATE_SYMLINK", "ss", "Failed to create symbolic link from file\n 'first' \n to file \n 'second' \n Do you have permission to create the link? Does the linked-to file exist?"},
    {UNZIPDRIVER_ERROR_CANNOT_CREATE_PLACEHOLDER, "UNZIPDRIVER_ERROR_CANNOT_CREATE_PLACEHOLDER", "ss", "Failed to symbolic link placeholder file. Attempting to create symbolic \n link from file\n 'first' \n to file \n 'second' \n But the linked-to file does not exist. Creating a zero-length placeholder\n file allows ZIP extraction to continue. But the placeholder could not be \n created."},
    {UNZIPDRIVER_ERROR_CANNOT_CLOSE_PLACEHOLDER, "UNZIPDRIVER_ERROR_CANNOT_CLOSE_PLACEHOLDER", "ss", "Failed to close symbolic link placeholder file. Attempting to create symbolic link from file\n 'first' \n to file \n 'second' \n But the linked-to file does not exist. Creating a zero-length placeholder\n file allows ZIP extraction to continue. But the placeholder could not be \n closed after it was created."},
    {UNZIPDRIVER_ERROR_CREATING_SYMLINK_DIRECTORY, "UNZIPDRIVER_ERROR_CREATING_SYMLINK_DIRECTORY", "s", "Failed to create a directory required by a symbolic link. Symbolic link:\n 'first'"},
    {UNZIPDRIVER_ERROR_CREATING_EXTRACTION_DIR, "UNZIPDRIVER_ERROR_CREATING_EXTRACTION_DIR", "", "Failed to create a directory required to extract the ZEF file.\n Please make sure that you have appropriate permissions and re-run the\n application."},
    {ZEFARCHIVER_ERROR_CANNOT_CREATE_DIRECTORY, "ZEFARCHIVER_ERROR_CANNOT_CREATE_DIRECTORY", "s", "Makedir: failed to create directory: \n 'first'"},
    {ZEFARCHIVER_APPEND_OR_OVERWRITE, "ZEFARCHIVER_APPEND_OR_OVERWRITE", "s", "Cannot both append to and overwrite ZIP file: \n 'first'. \n Choose one or the other."},
    {ZEFARCHIVER_FAILED_TO_STAT, "ZEFARCHIVER_FAILED_TO_STAT", "sd", "Could not obtain any information about ZIP file: \n 'first'. \n Is this a valid file name? (Error code: 7)."},
    {ZEFARCHIVER_STAT_EACCESS, "ZEFARCHIVER_STAT_EACCESS", "s", "Could not obtain any information about ZIP file \n 'first'. \n Permission denied."},
    {ZEFARCHIVER_STAT_ENAMETOOLONG, "ZEFARCHIVER_STAT_ENAMETOOLONG", "s", "Could not obtain any information about ZIP file \n 'first'. \n The name is too long."},
    {ZEFARCHIVER_STAT_ENOTDIR, "ZEFARCHIVER_STAT_ENOTDIR", "s", "Could not obtain any information about ZIP file: \n 'first'. \n A component of the path is not a directory."},
    {UNZIPDRIVER_REMOVE_FAILED, "UNZIPDRIVER_REMOVE_FAILED", "s", "Failed to remove \n 'first'. \n Verify file ownership and access permissions."},
    {UNZIPDRIVER_WRITE_ACCESS_DENIED, "UNZIPDRIVER_WRITE_ACCESS_DENIED", "s", "Failed to get write access to file: \n 'first'. \n Verify file ownership and access permissions."},
    {ZEFARCHIVER_TEMP_FILE_REMOVE_FAILED, "ZEFARCHIVER_TEMP_FILE_REMOVE_FAILED", "s", "Warning: Failed to remove temporary file\n 'first'. \n Verify file ownership and access permissions; check and clean up temporary directory."},
};
// clang-format on

// Emits id with the arguments its English text takes.
void EmitWithArguments(const ExpectedMessage& message) {
  // "sd" is the one combination in kExpected with a number, so every other row can be given three
  // strings and leave the surplus unread. A new row with a number in another place needs its own
  // branch here, and a matching value in the Japanese delivery test, or a string would be passed
  // where a number is formatted.
  if (std::strcmp(message.kinds, "sd") == 0)
    GetMessageEmitter().Emit(GetErrorStream(), message.id, "first", 7);
  else
    GetMessageEmitter().Emit(GetErrorStream(), message.id, "first", "second", "third");
}

// Identifiers are built from the facility in the upper 16 bits and a number counted from 1 in the
// lower 16, so index 0 holds number 1 and index 51 holds number 52.
TEST(MessageCatalogTest, IdentifiersRunWithoutGapsAndEndWithTheMarker) {
  const ZEFMessageCatalog& catalog = GetMessageCatalog();
  for (uint32_t i = 0; i < kMessageCount; ++i)
    EXPECT_EQ(catalog.identifiers[i], (ZEF_MESSAGE_FACILITY << 16) | (i + 1)) << i;
  // The array has one element more than there are messages. The end marker sits in that extra
  // place, outside the count.
  EXPECT_EQ(catalog.identifiers[kMessageCount], kMessageTableEnd);
}

// The pointers are compared as addresses, not by content: the tables must refer to the catalog's
// own arrays, and an equal copy would fail.
TEST(MessageCatalogTest, TablesHandedToTheMessageServiceDescribeTheCatalog) {
  const ZEFMessageCatalog& catalog = GetMessageCatalog();
  const HxPrimaryMessageTable& primary = catalog.primaryTable;
  EXPECT_EQ(primary.count, kMessageCount);
  EXPECT_EQ(primary.facility, ZEF_MESSAGE_FACILITY);
  EXPECT_EQ(primary.identifiers, catalog.identifiers);
  EXPECT_EQ(primary.names, catalog.names);
  EXPECT_EQ(primary.texts, catalog.englishTexts);
  // Here the content counts, not the address: it has to be an empty string and may not be null.
  EXPECT_STREQ(primary.emptyText, "");

  const HxLanguageTable& japanese = catalog.japaneseTable;
  // The language table names its facilities in a list closed by the same end marker as the
  // identifiers, so a list with one facility has two elements.
  EXPECT_EQ(japanese.facilities[0], ZEF_MESSAGE_FACILITY);
  EXPECT_EQ(japanese.facilities[1], kMessageTableEnd);
  // Identifiers, texts and count are one level more indirect than in the primary table. The first
  // element of each belongs to facilities[0], the only facility listed.
  EXPECT_EQ(*japanese.identifiers, catalog.identifiers);
  EXPECT_EQ(*japanese.texts, catalog.japaneseTexts);
  EXPECT_EQ(*japanese.count, kMessageCount);
}

TEST(MessageCatalogTest, NamesAndJapaneseTextsFollowTheIdentifiers) {
  const ZEFMessageCatalog& catalog = GetMessageCatalog();
  // The loop uses kMessageCount to index kExpected, so a difference in size has to stop the test
  // before it reads past the shorter table.
  ASSERT_EQ(sizeof kExpected / sizeof kExpected[0], kMessageCount);
  for (uint32_t i = 0; i < kMessageCount; ++i) {
    EXPECT_EQ(catalog.identifiers[i], kExpected[i].id) << kExpected[i].name;
    EXPECT_STREQ(catalog.names[i], kExpected[i].name);
    // The names that go with the Japanese texts are held in a separate array. Comparing it by
    // position shows an entry that was left out or swapped, which would otherwise pair a text with
    // the wrong identifier.
    EXPECT_STREQ(kJapaneseTextNames[i], kExpected[i].name);
    // Other tests walk or compare these texts without a null check of their own.
    ASSERT_NE(catalog.japaneseTexts[i], nullptr) << kExpected[i].name;
  }
}

// The placeholders %1..%N of a Japanese text, where N is the number of
// conversions of the English text: each used, none beyond. Shift_JIS trail
// bytes start at 0x40, so '%' and the digits are never part of a character.
TEST(MessageCatalogTest, EveryJapaneseTextUsesThePlaceholdersOfItsEnglishText) {
  const ZEFMessageCatalog& catalog = GetMessageCatalog();
  for (uint32_t i = 0; i < kMessageCount; ++i) {
    // Left uninitialized: the letters count only after ReadConversions has succeeded, and they are
    // taken together with count rather than up to a terminator.
    char kinds[kMaxMessageArguments];
    size_t count = 0;
    ASSERT_TRUE(ReadConversions(catalog.englishTexts[i], kinds, &count)) << catalog.names[i];
    EXPECT_EQ(std::string(kinds, count), kExpected[i].kinds) << catalog.names[i];
    // A set ignores order and repetition, because a translation may name %2 before %1 or use one
    // of them twice.
    std::set<size_t> used;
    for (const char* p = catalog.japaneseTexts[i]; *p != '\0'; ++p) {
      if (*p != '%') continue;
      // A placeholder has exactly one digit from 1 to 9. A doubled or trailing '%' fails here, and
      // "%12" would be read as %1 followed by the character 2.
      ASSERT_TRUE(p[1] >= '1' && p[1] <= '9') << catalog.names[i];
      // The increment steps onto the digit, and the loop's own increment then moves past it.
      used.insert(static_cast<size_t>(*++p - '0'));
    }
    std::set<size_t> expected;
    // For the kinds "ss" count is 2 and the set becomes {1, 2}, so a text using only %1, or also
    // %3, fails. With no conversions the set is empty and a single stray placeholder is an error.
    for (size_t n = 1; n <= count; ++n) expected.insert(n);
    EXPECT_EQ(used, expected) << catalog.names[i];
  }
}

TEST(MessageCatalogTest, EveryMessageReachesTheHandlerInEnglishWithItsArguments) {
  // Pins the language to English, whatever locale the test process was started in.
  SetMessageLocaleOverride("C");
  ChannelCapture capture;
  for (const ExpectedMessage& message : kExpected) {
    capture.Clear();
    EmitWithArguments(message);
    // One message must arrive as one delivery. Stopping here also keeps errors()[0] from being
    // read when nothing came.
    ASSERT_EQ(capture.errors().size(), 1u) << message.name;
    EXPECT_EQ(capture.errors()[0], std::string(message.text) + "\n") << message.name;
  }
  // The messages were all emitted on the error stream, so the output channel must have stayed
  // untouched.
  EXPECT_TRUE(capture.outputs().empty());
  SetMessageLocaleOverride(nullptr);
}

// The UTF-8 form of a Japanese text as japanese_texts.txt holds it.
std::string JapaneseSourceLine(const char* name) {
  // The test can run from any folder if ZEF_SOURCE_DIR names the source tree; without it the
  // current folder has to be the root of that tree.
  const char* source_dir = std::getenv("ZEF_SOURCE_DIR");
  const std::string lines = test::ReadFile(std::string(source_dir != nullptr ? source_dir : ".") +
                                           "/src/reporting/japanese_texts.txt");
  // The newline and the space make the name match as a whole word at the start of a line. Without
  // the space, ZEFARCHIVER_ERROR_OPENING_FILE would also match the line of
  // ZEFARCHIVER_ERROR_OPENING_FILE_FOR_READ. An entry on the very first line of the file is not
  // found, as no newline precedes it.
  const std::string key = std::string("\n") + name + " ";
  const std::string::size_type start = lines.find(key);
  // An empty result stands for a name that has no entry.
  if (start == std::string::npos) return std::string();
  const std::string::size_type text = start + key.size();
  // If the last line has no newline, find returns npos, the length becomes huge and substr stops
  // at the end of the file.
  return lines.substr(text, lines.find('\n', text) - text);
}

// The source file keeps each text on one line and writes a line break as a backslash and an n.
// Each pass replaces one such pair and shortens the text by one character, so the loop ends. Apply
// this to the UTF-8 form: in Shift_JIS a backslash byte can be the second half of a character.
std::string WithNewlines(std::string text) {
  for (std::string::size_type at; (at = text.find("\\n")) != std::string::npos;)
    text.replace(at, 2, "\n");
  return text;
}

std::string ToShiftJis(const std::string& utf8) {
  // CP932 is the Windows variant of Shift_JIS.
  TextConverter converter("UTF-8", "CP932");
  char buffer[2048];
  // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void. The
  // converted text and its terminator have to fit the 2048 bytes, because the result is read back
  // as a C string.
  EXPECT_TRUE(converter.Convert(utf8.c_str(), buffer, sizeof buffer));
  return buffer;
}

// Shared by the tests that compare or deliver Japanese text. Each test gets a new fixture object
// and so starts with an empty capture.
class JapaneseMessagesTest : public testing::Test {
 protected:
  // Runs after a failed ASSERT too, so a test that stops early does not leave its locale to the
  // next one.
  void TearDown() override { SetMessageLocaleOverride(nullptr); }
  ChannelCapture capture_;
};

TEST_F(JapaneseMessagesTest, StoredTextsAreTheSourceTextsInShiftJis) {
  const ZEFMessageCatalog& catalog = GetMessageCatalog();
  for (uint32_t i = 0; i < kMessageCount; ++i) {
    const std::string source = JapaneseSourceLine(catalog.names[i]);
    ASSERT_FALSE(source.empty()) << catalog.names[i];
    // Line breaks are restored first and the conversion comes second; the stored text must then
    // agree byte for byte.
    EXPECT_EQ(catalog.japaneseTexts[i], ToShiftJis(WithNewlines(source))) << catalog.names[i];
  }
}

// The locale decides two things: its language selects the text and its character set the bytes.
// Changing it between messages in one process must take effect on the very next message.
TEST_F(JapaneseMessagesTest, LanguageAndCharacterSetFollowTheMessageLocale) {
  const std::string utf8 =
      "ZIP ファイルの何らかの情報を得ることができません:\n  'a.zef'。\n"
      " これは有効なファイル名ですか?(エラー コード:2)。\n";
  const std::string english =
      "Could not obtain any information about ZIP file: \n 'a.zef'. \n"
      " Is this a valid file name? (Error code: 2).\n";
  struct Case {
    // Both the POSIX spelling and the Windows spelling with a code page number have to be
    // understood, as well as "utf8" for "UTF-8".
    const char* locale;
    std::string expected;
  } cases[] = {
      {"ja_JP.UTF-8", utf8},
      {"ja_JP.utf8", utf8},
      {"ja_JP.SJIS", ToShiftJis(utf8)},
      {"Japanese_Japan.932", ToShiftJis(utf8)},
      {"ja_JP.eucJP",
       [&] {
         // Converted in place because ToShiftJis serves only CP932. Kana and kanji take two bytes
         // in EUC-JP against three in UTF-8 here, so 512 bytes are ample.
         TextConverter converter("UTF-8", "EUC-JP");
         char buffer[512];
         converter.Convert(utf8.c_str(), buffer, sizeof buffer);
         return std::string(buffer);
       }()},
      {"C", english},
      {"POSIX", english},
      {"en_US.UTF-8", english},
      {"de_DE.UTF-8", english},
      // No converter to this set: the English text rather than bytes the
      // terminal cannot show.
      {"ja_JP.NO-SUCH-CHARSET", english},
  };
  for (const Case& c : cases) {
    SetMessageLocaleOverride(c.locale);
    capture_.Clear();
    GetMessageEmitter().Emit(GetErrorStream(), ZEFARCHIVER_FAILED_TO_STAT, "a.zef", 2);
    // The deliveries are joined before the comparison, so this checks the bytes and not the number
    // of handler calls.
    EXPECT_EQ(capture_.ErrorText(), c.expected) << c.locale;
  }
}

TEST_F(JapaneseMessagesTest, EveryMessageReachesTheHandlerInJapaneseWithItsArguments) {
  SetMessageLocaleOverride("ja_JP.UTF-8");
  for (const ExpectedMessage& message : kExpected) {
    // The expectation is built from the source file, not from the catalog, so a wrong stored text
    // cannot confirm itself.
    std::string expected = WithNewlines(JapaneseSourceLine(message.name)) + "\n";
    // Must mirror EmitWithArguments: the second argument is the number 7 for "sd" and the string
    // "second" otherwise.
    const std::string values[] = {"first", std::strcmp(message.kinds, "sd") == 0 ? "7" : "second",
                                  "third"};
    for (size_t n = 0; n < std::strlen(message.kinds); ++n) {
      const std::string placeholder = "%" + std::to_string(n + 1);
      // Only the first occurrence is filled in, so a text that repeats a placeholder would need a
      // loop here. The inserted values contain no '%' and cannot be mistaken for a later
      // placeholder.
      const std::string::size_type at = expected.find(placeholder);
      // Replacing at npos would throw, so the test stops with the name of the message instead.
      ASSERT_NE(at, std::string::npos) << message.name;
      expected.replace(at, placeholder.size(), values[n]);
    }
    capture_.Clear();
    EmitWithArguments(message);
    ASSERT_EQ(capture_.errors().size(), 1u) << message.name;
    EXPECT_EQ(capture_.errors()[0], expected) << message.name;
  }
}

}  // namespace
}  // namespace zef
