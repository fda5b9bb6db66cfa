// Folder entries get their stored mode and time once the walk has written
// what goes inside them, and restored links their own time, however the
// archive is extracted: the whole walk, entries by name, or the entries
// interface one entry at a time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extract/unzip_driver.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zefarchiver/entries.h"
#include "zefarchiver/reader.h"

namespace zef {
namespace {

using test::BuildZip;
using test::MakeStored;
using test::ModeOf;
using test::MtimeOf;
using test::RawEntry;
using test::ReadFile;
using test::ScopedChdir;
using test::TempDir;
using test::WriteFile;

// An extended timestamp block with the modification time.
std::string UtcExtra(uint32_t seconds) {
  std::string block("UT\x05\x00\x01", 5);
  for (int i = 0; i < 4; ++i) block += static_cast<char>(seconds >> (8 * i));
  return block;
}

RawEntry Folder(const std::string& name, uint32_t mode) { return MakeStored(name, "", mode); }

constexpr uint32_t kUtcFolderTime = 1262304000;  // 2010-01-01 00:00:00 UTC
constexpr uint32_t kUtcLinkTime = 946684800;     // 2000-01-01 00:00:00 UTC

std::vector<RawEntry> TreeEntries() {
  std::vector<RawEntry> entries = {
      Folder("a/", 040700),      MakeStored("a/f.txt", "f", 0100600),
      Folder("b/", 040750),      MakeStored("b/g.txt", "g", 0100640),
      Folder("c/", 040555),      MakeStored("c/h.txt", "h", 0100755),
      Folder("c/sub/", 040555),  MakeStored("c/sub/i.txt", "i", 0100644),
      Folder("t/", 041777),      Folder("s/", 042755),
      Folder("closed/", 040000), Folder("utc/", 040755),
  };
  entries.back().extra = UtcExtra(kUtcFolderTime);
  RawEntry dos = MakeStored("dos/", "");
  dos.externalAttributes = 0x10;
  entries.push_back(dos);
#ifndef _WIN32
  RawEntry link = MakeStored("l", "a/f.txt", 0120777);
  link.extra = UtcExtra(kUtcLinkTime);
  entries.push_back(link);
#endif
  return entries;
}

// The three ways of extracting every entry into the current folder.
void ExtractWhole(const std::string& archive) { ASSERT_TRUE(zefExtractZipFile(archive.c_str())); }

void ExtractByName(const std::string& archive) {
  std::vector<std::string> names;
  for (const RawEntry& entry : TreeEntries()) names.push_back(entry.name);
  std::unique_ptr<ZEFArchReader> reader(getZipReader());
  ASSERT_EQ(reader->OpenInFolder(archive.c_str(), "", true, true), 0);
  for (const std::string& name : names) EXPECT_EQ(reader->ExtractEntry(name.c_str(), false), 0);
  EXPECT_EQ(reader->Close(), 0);
}

void ExtractOneByOne(const std::string& archive) {
  zef_archive* opened = nullptr;
  ASSERT_EQ(zef_open(archive.c_str(), &opened, nullptr), ZEF_OK);
  zef_extract_options options{};
  options.existing = ZEF_EXISTING_REPLACE;
  for (uint64_t i = 0; i < zef_entry_count(opened); ++i) {
    EXPECT_EQ(zef_entry_extract(opened, i, &options, nullptr), ZEF_OK) << i;
  }
  zef_close(opened);
}

TEST(FolderFinishTest, FoldersGetTheirModesAndTimesAfterTheirContents) {
  const struct {
    const char* way;
    std::function<void(const std::string&)> extract;
  } ways[] = {{"whole archive", ExtractWhole},
              {"entries by name", ExtractByName},
              {"entries interface", ExtractOneByOne}};
#ifndef _WIN32
  const mode_t mask = umask(022);
#endif
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("tree.zip", BuildZip(TreeEntries()));
    test::ChannelCapture capture;
    way.extract("tree.zip");
    EXPECT_EQ(capture.ErrorText(), "");
    // The files inside the read-only folders were written.
    EXPECT_EQ(ReadFile("c/h.txt"), "h");
    EXPECT_EQ(ReadFile("c/sub/i.txt"), "i");
    const int64_t dosTime = MtimeOf("c/h.txt");
    for (const char* folder : {"a", "b", "c", "c/sub", "t", "s", "closed", "dos"}) {
      EXPECT_EQ(MtimeOf(folder), dosTime) << folder;
    }
    EXPECT_EQ(MtimeOf("utc"), kUtcFolderTime);
#ifndef _WIN32
    const struct {
      const char* path;
      uint32_t mode;
    } modes[] = {
        {"a", 0700},      {"a/f.txt", 0600}, {"b", 0750},     {"b/g.txt", 0640},
        {"c", 0555},      {"c/h.txt", 0755}, {"c/sub", 0555}, {"t", 01777},  // the sticky bit stays
        {"s", 0755},                                                         // setgid goes
        {"closed", 0500},  // the owner may read and enter
        {"dos", 0755},     // no Unix mode: 0755 less the umask
    };
    for (const auto& m : modes) {
      struct stat info {};
      ASSERT_EQ(stat(m.path, &info), 0) << m.path;
      EXPECT_EQ(info.st_mode & 07777, m.mode) << m.path;
    }
    // The link has its own time; what it leads to keeps the file's.
    struct stat link {};
    ASSERT_EQ(lstat("l", &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(link.st_mtime, kUtcLinkTime);
    EXPECT_EQ(MtimeOf("a/f.txt"), dosTime);
    // Let the temporary folder go.
    for (const char* folder : {"a", "b", "c", "c/sub", "closed"}) chmod(folder, 0700);
#endif
  }
#ifndef _WIN32
  umask(mask);
#endif
}

}  // namespace
}  // namespace zef
