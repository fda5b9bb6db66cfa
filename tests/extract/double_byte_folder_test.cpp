// Extraction folders whose names end in a double-byte character, whose
// second byte may be 0x5C, the code of '\': the files land inside them, in
// every double-byte code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/unzip_driver.h"
#include "paths/code_page_scope.h"
#include "platform/code_page.h"
#include "platform/code_page_path.h"
#include "platform/native_path.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zefarchiver/entries.h"
#include "zefarchiver/utilities.h"
#include "zefarchiver/zefarchiver_c.h"

namespace zef {
namespace {

using test::BuildZip;
using test::ChannelCapture;
using test::CodePageScope;
using test::MakeStored;
using test::PathExists;
using test::ReadFile;
using test::ScopedChdir;
using test::TempDir;
using test::WriteFile;

struct FolderCase {
  int codePage;
  const char* folder;  // in that code page
  const char* what;
};

// Folders that end in a character whose second byte is '\' (949 has no
// such character: its folder ends in an ordinary one), one below another,
// and one below a plain folder.
const FolderCase kFolders[] = {
    {932, "\x83\x5C", "ソ"},
    {932, "\x95\x5C\\\x83\x5C", "表\\ソ"},
    {932, "dd/\x94\x5C", "dd/能"},
    {936, "\x81\x5C", "丂 (GBK 0x815C)"},
    {936, "dd\\\xD5\x5C", "dd\\誠 (GBK 0xD55C)"},
    {949, "\xB0\xA1", "가"},
    {950, "\xA5\x5C", "功"},
    {950, "dd/\xB3\x5C", "dd/許"},
};

// Windows takes the bytes in its own code page: only that one can be
// tried there. Elsewhere the names are bytes, and any code page serves.
bool CodePageUsableHere(int codePage) {
#ifdef _WIN32
  return SystemCodePage() == codePage;
#else
  static_cast<void>(codePage);
  return true;
#endif
}

std::string Archive() {
  return BuildZip(
      {MakeStored("tree/"), MakeStored("tree/a.txt", "a"), MakeStored("tree/sub/b.txt", "b")});
}

// A path of the library's form ('\' included) as the test opens it.
std::string OnDisk(const std::string& path) { return NativePath(path.c_str()); }

// The files are in folder, and nothing was written beside it, where a
// folder whose last byte was taken for '\' puts them: its name and "tree"
// in one component.
void ExpectInside(const std::string& folder, const std::string& what) {
  EXPECT_EQ(ReadFile(OnDisk(folder + "/tree/a.txt")), "a") << what;
  EXPECT_EQ(ReadFile(OnDisk(folder + "/tree/sub/b.txt")), "b") << what;
  EXPECT_FALSE(PathExists(OnDisk(folder + "tree"))) << what;
}

TEST(DoubleByteFolderTest, ExtractAllToWritesInsideTheFolder) {
  int tried = 0;
  for (const FolderCase& c : kFolders) {
    if (!CodePageUsableHere(c.codePage)) continue;
    ++tried;
    CodePageScope scope(c.codePage);
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zip", Archive());
    ChannelCapture capture;
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.ExtractAllTo("app.zip", c.folder), 0) << c.what;
    EXPECT_EQ(capture.ErrorText(), "") << c.what;
    ExpectInside(c.folder, c.what);
  }
  if (tried == 0) GTEST_SKIP() << "no double-byte code page here";
}

TEST(DoubleByteFolderTest, ReaderFolderEndingInABackslash) {
  int tried = 0;
  for (const FolderCase& c : kFolders) {
    if (!CodePageUsableHere(c.codePage)) continue;
    ++tried;
    CodePageScope scope(c.codePage);
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zip", Archive());
    // The library's folder maker takes the bytes in the code page; the
    // test kit's does not on Windows.
    ASSERT_EQ(zefMakeDir(c.folder), 1) << c.what;
    ChannelCapture capture;
    UnzipDriver driver(true, true);
    // The folder is a prefix here: it brings its own separator.
    ASSERT_EQ(driver.OpenInFolder("app.zip", (std::string(c.folder) + "\\").c_str(), true, true), 0)
        << c.what;
    EXPECT_EQ(driver.ExtractAll(true), 0) << c.what;
    EXPECT_EQ(capture.ErrorText(), "") << c.what;
    ExpectInside(c.folder, c.what);
  }
  if (tried == 0) GTEST_SKIP() << "no double-byte code page here";
}

TEST(DoubleByteFolderTest, EntriesInterfaceWritesInsideTheFolder) {
  int tried = 0;
  for (const FolderCase& c : kFolders) {
    if (!CodePageUsableHere(c.codePage)) continue;
    ++tried;
    CodePageScope scope(c.codePage);
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zip", Archive());
    zef_archive* archive = nullptr;
    ASSERT_EQ(zef_open("app.zip", &archive, nullptr), ZEF_OK);
    zef_extract_options options{};
    options.folder = c.folder;
    for (uint64_t i = 0; i < 3; ++i) {
      EXPECT_EQ(zef_entry_extract(archive, i, &options, nullptr), ZEF_OK) << c.what << " " << i;
    }
    zef_close(archive);
    ExpectInside(c.folder, c.what);
  }
  if (tried == 0) GTEST_SKIP() << "no double-byte code page here";
}

TEST(DoubleByteFolderTest, MakeDirBelowSuchAFolder) {
  int tried = 0;
  for (const FolderCase& c : kFolders) {
    if (!CodePageUsableHere(c.codePage)) continue;
    ++tried;
    CodePageScope scope(c.codePage);
    TempDir dir;
    ScopedChdir cd(dir.path());
    const std::string folder = c.folder;
    EXPECT_EQ(zefMakeDir(folder.c_str()), 1) << c.what;
    EXPECT_EQ(zefMakeDir((folder + "\\").c_str()), 1) << c.what;
    EXPECT_EQ(zefMakeDir((folder + "\\x/y").c_str()), 1) << c.what;
    WriteFile(OnDisk(folder + "/x/y/f"), "f");
    EXPECT_EQ(ReadFile(OnDisk(folder + "/x/y/f")), "f") << c.what;
  }
  if (tried == 0) GTEST_SKIP() << "no double-byte code page here";
}

// The build's side: a source under such a folder, given with '\\', is
// stored under its own characters with '/' between the components, and
// comes back where it was.
TEST(DoubleByteFolderTest, BuildNamesKeepTheirCharacters) {
  int tried = 0;
  for (const FolderCase& c : kFolders) {
    if (!CodePageUsableHere(c.codePage)) continue;
    ++tried;
    CodePageScope scope(c.codePage);
    TempDir dir;
    ScopedChdir cd(dir.path());
    const std::string folder = c.folder;
    ASSERT_EQ(zefMakeDir(folder.c_str()), 1) << c.what;
    WriteFile(OnDisk(folder + "/f.txt"), "f");
    const std::string source = folder + "\\f.txt";
    const char* sources[] = {source.c_str()};
    const char* names[] = {""};
    ASSERT_TRUE(zefCreateZipFile("app.zef", sources, names, 1)) << c.what;
    zef_archive* archive = nullptr;
    ASSERT_EQ(zef_open("app.zef", &archive, nullptr), ZEF_OK) << c.what;
    zef_entry_info info;
    ASSERT_EQ(zef_entry_info_at(archive, 0, &info), ZEF_OK) << c.what;
    std::string expected = source;
    for (size_t at = 0; at < expected.size(); at += CharacterLengthAt(expected, at)) {
      if (expected[at] == '\\') expected[at] = '/';
    }
    EXPECT_EQ(std::string(info.name, info.name_length), expected) << c.what;
    zef_close(archive);
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.ExtractAllTo("app.zef", "back"), 0) << c.what;
    EXPECT_EQ(ReadFile(OnDisk("back/" + expected)), "f") << c.what;
  }
  if (tried == 0) GTEST_SKIP() << "no double-byte code page here";
}

TEST(CodePagePathTest, JoinsAndCutsByCharacters) {
  CodePageScope scope(932);
  // ソ is 0x83 0x5C: its last byte is no separator.
  EXPECT_FALSE(EndsWithSeparator("\x83\x5C"));
  EXPECT_TRUE(EndsWithSeparator("\x83\x5C\\"));
  EXPECT_TRUE(EndsWithSeparator("a/"));
  EXPECT_FALSE(EndsWithSeparator(""));
  // A lone lead byte at the end takes the byte after it, so a plain 0x5C
  // after a trail byte that looks like a lead is still read right.
  EXPECT_TRUE(EndsWithSeparator("\x83\x83\\"));
  EXPECT_EQ(JoinPath("\x83\x5C", "x", '\\'), "\x83\x5C\\x");
  EXPECT_EQ(JoinPath("a\\", "x", '\\'), "a\\x");
  EXPECT_EQ(JoinPath("", "x", '\\'), "x");
  EXPECT_EQ(JoinPath("\\", "x", '\\'), "\\x");

  const struct {
    const char* path;
    size_t keep;
    const char* after;
  } drops[] = {
      {"\x83\x5C", 1, "\x83\x5C"},
      {"\x83\x5C/", 1, "\x83\x5C"},
      {"\x83\x5C\\\\", 1, "\x83\x5C"},
      {"a//", 1, "a"},
      {"/", 1, "/"},
      {"///", 1, "/"},
      {"", 1, ""},
      {"\x95\x5C\\\x83\x5C", 1, "\x95\x5C\\\x83\x5C"},
  };
  for (const auto& d : drops) {
    std::string path = d.path;
    DropTrailingSeparators(path, d.keep);
    EXPECT_EQ(path, d.after) << d.path;
  }
  EXPECT_EQ(NextSeparator("\x95\x5C\\\x83\x5C"), 2u);
  EXPECT_EQ(NextSeparator("\x95\x5C\\\x83\x5C", 3), std::string::npos);
  EXPECT_EQ(NextSeparator("a/b"), 1u);
}

TEST(CodePagePathTest, SingleByteCodePagesCutAtEveryBackslash) {
  CodePageScope scope(0);
  EXPECT_TRUE(EndsWithSeparator("\x83\x5C"));
  std::string path = "\x83\x5C";
  DropTrailingSeparators(path);
  EXPECT_EQ(path, "\x83");
}

}  // namespace
}  // namespace zef
