// What an interrupted or killed build leaves beside an archive, removed by
// the host: the named working files of its own process, and those of
// processes that are gone.
#include "platform/interruptions.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/working_file.h"
#include "support/test_support.h"

namespace zef {
namespace {

using test::NamesIn;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(WorkingFileTest, AnInterruptedHostRemovesTheNamedWorkingFilesOfItsOwnProcess) {
  // Where the file system has no unnamed files, the working file has a
  // name; the host removes it beside the archive, and beside the file a
  // link under the archive's name leads to.
  TempDir dir;
  test::MakeDirs(dir / "real");
  std::filesystem::create_symlink("real/a.zef", dir / "a.zef");
  WriteFile(dir / "real/a.zef", "older");
  const std::string own = WorkingFileNamePrefix(CurrentProcessId());
  const std::string other = WorkingFileNamePrefix(CurrentProcessId() + 1);
  for (const std::string& folder : {dir.path(), dir / "real"}) {
    WriteFile(folder + "/" + own + "1.tmp", "partial");
    WriteFile(folder + "/" + own + "link.tmp", "partial");
    WriteFile(folder + "/" + other + "1.tmp", "another build's");
  }
  RemoveFilesBeside(dir / "a.zef", own);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{other + "1.tmp", "a.zef", "real"}));
  EXPECT_EQ(NamesIn(dir / "real"), (std::vector<std::string>{other + "1.tmp", "a.zef"}));
  EXPECT_EQ(ReadFile(dir / "real/a.zef"), "older");
}

// A build killed outright leaves its working file; the next build beside
// it removes those of processes that are gone, never a running one's.
TEST(WorkingFileTest, WorkingFilesOfProcessesThatAreGoneAreRemoved) {
  TempDir dir;
  long gone = 0;
#ifdef _WIN32
  PROCESS_INFORMATION child{};
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  char command[] = "cmd.exe /c exit 0";
  ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &child));
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);  // its id is free from here on
  gone = static_cast<long>(child.dwProcessId);
#else
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  gone = static_cast<long>(child);
#endif
  const std::string own = WorkingFileNamePrefix(CurrentProcessId());
  const std::string dead = WorkingFileNamePrefix(gone);
  WriteFile(dir / (own + "1.tmp"), "this build's");
  WriteFile(dir / (dead + "3.tmp"), "partial");
  WriteFile(dir / (dead + "link.tmp"), "a whole archive that never got its name");
  WriteFile(dir / (dead + "x.tmp"), "not a working file's name");
  WriteFile(dir / "a.zef", "older");
  std::vector<std::string> removed = RemoveStaleWorkingFiles(dir / "a.zef");
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{dir / (dead + "3.tmp"), dir / (dead + "link.tmp")}));
  std::vector<std::string> kept{dead + "x.tmp", own + "1.tmp", "a.zef"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(NamesIn(dir.path()), kept);
  EXPECT_EQ(ReadFile(dir / "a.zef"), "older");
}

}  // namespace
}  // namespace zef
