// Entries whose names Windows takes for devices, streams or shorter names:
// refused there, nothing created, as names outside the folder are; kept as
// they are where the system takes such names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/unzip_driver.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zefarchiver/entries.h"

namespace zef {
namespace {

using test::BuildZip;
using test::ChannelCapture;
using test::MakeStored;
using test::PathExists;
using test::ReadFile;
using test::ScopedChdir;
using test::TempDir;
using test::WriteFile;

#ifdef _WIN32
constexpr bool kRefused = true;
#else
constexpr bool kRefused = false;
#endif

const char* const kReservedNames[] = {
    "ok/aux.txt", "ok/CON", "ok/a.txt:stream", "ok/trail. ", "ok/Nul/inside.txt", "ok/what?.txt"};

TEST(ReservedNamesTest, ReaderRefusesThemWhereTheSystemDoes) {
  for (const char* name : kReservedNames) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zip", BuildZip({MakeStored("ok/"), MakeStored(name, "data"),
                                   MakeStored("ok/fine.txt", "fine")}));
    ChannelCapture capture;
    UnzipDriver driver(true, true);
    ASSERT_EQ(driver.OpenInFolder("app.zip", "out/", true, true), 0);
    if (kRefused) {
      EXPECT_EQ(driver.ExtractAll(false), -1000) << name;
      EXPECT_EQ(capture.ErrorText(), "Error opening '" + std::string(name) + "'\n");
      // Nothing was made for it ("Nul" cannot be looked for: it is the
      // device in every folder).
      EXPECT_FALSE(PathExists("out/ok/a.txt")) << name;
      EXPECT_FALSE(PathExists("out/ok/trail")) << name;
      EXPECT_EQ(driver.ExtractEntry("ok/fine.txt", true), 0) << name;
    } else {
      EXPECT_EQ(driver.ExtractAll(true), 0) << name;
      EXPECT_EQ(ReadFile(std::string("out/") + name), "data") << name;
    }
    EXPECT_EQ(ReadFile("out/ok/fine.txt"), "fine") << name;
  }
}

// A folder given as a plain prefix goes on the entry's first component:
// "out/CO" and "N.txt" make CON.txt, the device. "out/a" and "ux/f" would
// make the folder aux, beside out/a: refused everywhere.
TEST(ReservedNamesTest, AFolderPrefixAndTheNameMakeTheComponentTogether) {
  const struct {
    const char* prefix;
    const char* name;
    bool usePaths;
    bool besideThePrefix;
  } cases[] = {{"out/CO", "N.txt", true, false},
               {"out/a", "ux/f", true, true},
               {"out/CO", "N.txt", false, false}};
  for (const auto& c : cases) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zip", BuildZip({MakeStored(c.name, "data")}));
    test::MakeDirs("out");
    ChannelCapture capture;
    UnzipDriver driver(true, c.usePaths);
    ASSERT_EQ(driver.OpenInFolder("app.zip", c.prefix, true, c.usePaths), 0);
    const bool refused = kRefused || c.besideThePrefix;
    EXPECT_EQ(driver.ExtractAll(true), refused ? -1000 : 0) << c.prefix << c.name;
    if (refused) {
      EXPECT_EQ(capture.ErrorText(), "Error opening '" + std::string(c.name) + "'\n");
    } else if (c.usePaths) {
      EXPECT_EQ(ReadFile(std::string(c.prefix) + c.name), "data");
    }
  }
}

TEST(ReservedNamesTest, EntriesInterfaceRefusesThemWhereTheSystemDoes) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  std::vector<test::RawEntry> entries;
  for (const char* name : kReservedNames) entries.push_back(MakeStored(name, "data"));
  entries.push_back(MakeStored("ok/fine.txt", "fine"));
  WriteFile("app.zip", BuildZip(entries));
  zef_archive* archive = nullptr;
  ASSERT_EQ(zef_open("app.zip", &archive, nullptr), ZEF_OK);
  zef_extract_options options{};
  options.folder = "out";
  for (uint64_t i = 0; i < entries.size() - 1; ++i) {
    EXPECT_EQ(zef_entry_extract(archive, i, &options, nullptr), kRefused ? ZEF_ERR_NAME : ZEF_OK)
        << kReservedNames[i];
  }
  // Only the last part counts when the folders are left out: "ok/CON"
  // is a device there too, "CON/x" is not.
  options.folder = nullptr;
  options.junk_paths = 1;
  EXPECT_EQ(zef_entry_extract(archive, 1, &options, nullptr), kRefused ? ZEF_ERR_NAME : ZEF_OK);
  EXPECT_EQ(zef_entry_extract(archive, 4, &options, nullptr), ZEF_OK);
  EXPECT_EQ(ReadFile("inside.txt"), "data");
  options.folder = "out";
  options.junk_paths = 0;
  EXPECT_EQ(zef_entry_extract(archive, entries.size() - 1, &options, nullptr), ZEF_OK);
  zef_close(archive);
  EXPECT_EQ(ReadFile("out/ok/fine.txt"), "fine");
  if (kRefused) {
    EXPECT_FALSE(PathExists("out/ok/a.txt"));
    EXPECT_FALSE(PathExists("out/ok/trail"));
  }
}

}  // namespace
}  // namespace zef
