// The working file of a build: unnamed until it is committed where the file
// system allows it, so that an interrupted build leaves nothing behind.
#include "platform/working_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zef {
namespace {

using test::NamesIn;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Opens the working file by its path, as a writer of the archive would, so the path must be usable
// even while no folder lists it. A failed ASSERT ends only this helper.
void Fill(const std::string& workingPath, const std::string& bytes) {
  std::FILE* file = std::fopen(workingPath.c_str(), "wb");
  ASSERT_NE(file, nullptr) << workingPath;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

TEST(WorkingFileTest, TheWorkingFileHasNoNameUntilItIsCommitted) {
  TempDir dir;
  const struct {
    const char* what;
    bool targetExists;
  } cases[] = {{"a new archive", false}, {"over an older archive", true}};
  for (const auto& c : cases) {
    const std::string target = dir / "a.zef";
    if (c.targetExists) WriteFile(target, "older");
    const std::vector<std::string> before = NamesIn(dir.path());
    const std::string working = CreateWorkingFile(target);
    ASSERT_FALSE(working.empty()) << c.what;
    Fill(working, "the new archive");
    // Nothing new in the folder while the archive is written.
    EXPECT_EQ(NamesIn(dir.path()), before) << c.what << ": " << working;
    ASSERT_TRUE(CommitWorkingFile(working, target)) << c.what;
    EXPECT_EQ(ReadFile(target), "the new archive") << c.what;
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.zef"}) << c.what;
    // Empties the folder for the next case, which decides for itself whether an older archive is
    // there.
    std::remove(target.c_str());
  }
}

TEST(WorkingFileTest, ARemovedWorkingFileLeavesNothingAndTheOldArchive) {
  TempDir dir;
  const std::string target = dir / "a.zef";
  WriteFile(target, "older");
  const std::string working = CreateWorkingFile(target);
  ASSERT_FALSE(working.empty());
  Fill(working, "partial");
  // The working file is full of data but uncommitted; removing it must not touch the target it was
  // created for.
  EXPECT_TRUE(RemoveWorkingFile(working));
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.zef"});
  EXPECT_EQ(ReadFile(target), "older");
}

// A name is accepted only as a whole: ".zef-", the process number in digits, "-", then digits or
// "link", and ".tmp" at the very end. ".zef-123-4567.tmp" yields 123, while ".zef-12x-1.tmp" and
// ".zef-123-1.tmpx" are refused. A process number of ten digits is refused too.
TEST(WorkingFileTest, TheProcessOfAWorkingFileIsInItsName) {
  const struct {
    const char* name;
    long processId;  // 0: not a working file's name
  } cases[] = {
      {".zef-123-1.tmp", 123}, {".zef-123-4567.tmp", 123}, {".zef-9-link.tmp", 9},
      {".zef-123-.tmp", 0},    {".zef--1.tmp", 0},         {".zef-12x-1.tmp", 0},
      {".zef-123-1.tmpx", 0},  {"zef-123-1.tmp", 0},       {".zef-123-lnk.tmp", 0},
      {".zef-123-1-2.tmp", 0}, {".zef-123.tmp", 0},        {".zef-1234567890-1.tmp", 0},
      {"app.zef", 0},
  };
  for (const auto& c : cases) {
    // Reset for each name, so a number left by an earlier case cannot satisfy the check.
    long processId = 0;
    EXPECT_EQ(WorkingFileProcessId(c.name, processId), c.processId != 0) << c.name;
    if (c.processId != 0) {
      EXPECT_EQ(processId, c.processId) << c.name;
    }
  }
}

}  // namespace
}  // namespace zef
