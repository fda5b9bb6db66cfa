// Files made in a held folder that take their name only once they are
// complete: unnamed where the file system has such files, named with the
// process's own prefix otherwise; never through a link.
#include "platform/held_folder.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "platform/interruptions.h"
#include "platform/working_file.h"
#include "support/test_support.h"

namespace zef {
namespace {

using test::MakeDirs;
using test::NamesIn;
using test::PathExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Pending files with and without a name, for the lifetime of the object.
class ScopedUnnamed {
 public:
  // The switch is a free function tied to no folder or file, so it has to be set before the
  // pending file is created.
  explicit ScopedUnnamed(bool allow) { AllowUnnamedPendingFiles(allow); }
  // Sets the switch to true rather than to its former value, so nested objects would not restore
  // an outer false.
  ~ScopedUnnamed() { AllowUnnamedPendingFiles(true); }
  ScopedUnnamed(const ScopedUnnamed&) = delete;
  ScopedUnnamed& operator=(const ScopedUnnamed&) = delete;
};

struct Way {
  const char* what;
  bool unnamed;
};
// The first way is only a permission: a file system without unnamed files may still give the file
// a name. Tests that run both ways therefore cannot demand an empty difference for the first one.
const Way kWays[] = {{"unnamed where the system allows it", true}, {"named", false}};

// A failed ASSERT leaves only this helper, and the calling test goes on. The bytes may still sit
// in the stream's buffer on return.
void Write(PendingFile& file, const std::string& bytes) {
  ASSERT_NE(file.stream(), nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.stream()), bytes.size());
}

// The names in folder beyond those in before: the pending file's own.
std::vector<std::string> NewNames(const std::string& folder,
                                  const std::vector<std::string>& before) {
  std::vector<std::string> added;
  for (const std::string& name : NamesIn(folder)) {
    bool old = false;
    for (const std::string& known : before) old = old || known == name;
    if (!old) added.push_back(name);
  }
  return added;
}

TEST(HeldFolderTest, APendingFileTakesItsNameOnlyWhenCommitted) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.what);
    ScopedUnnamed unnamed(way.unnamed);
    for (const bool targetExists : {false, true}) {
      TempDir dir;
      // With a file already under the name, the commit has to replace it; without one, it has to
      // create it.
      if (targetExists) WriteFile(dir / "a.txt", "the file before");
      HeldFolder folder;
      ASSERT_TRUE(OpenFolder(dir.path(), folder));
      const std::vector<std::string> before = NamesIn(dir.path());
      PendingFile file;
      ASSERT_TRUE(CreatePendingFileIn(folder, file));
      EXPECT_TRUE(file.pending());
      Write(file, "the new file");
      // Pushes the bytes out of the stream's buffer, so that the checks below would notice if they
      // had gone to a.txt already.
      std::fflush(file.stream());
      // Unnamed, nothing shows in the folder meanwhile; named, one name of
      // the process's own.
      const std::vector<std::string> added = NewNames(dir.path(), before);
      EXPECT_LE(added.size(), 1u);
      if (!way.unnamed) {
        EXPECT_EQ(added.size(), 1u);
      }
      for (const std::string& name : added) {
        // Searching backwards from position 0 can match only at the start, so 0 means the name
        // begins with the prefix and anything else fails.
        EXPECT_EQ(name.rfind(WorkingFileNamePrefix(CurrentProcessId()), 0), 0u) << name;
      }
      if (targetExists) {
        EXPECT_EQ(ReadFile(dir / "a.txt"), "the file before");
      }
      ASSERT_TRUE(CommitPendingFile(file, "a.txt"));
      EXPECT_FALSE(file.pending());
      EXPECT_EQ(file.stream(), nullptr);
      EXPECT_EQ(ReadFile(dir / "a.txt"), "the new file");
      // The exact list also shows that the temporary name of the named way is gone after the
      // commit.
      EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.txt"});
    }
  }
}

// Covers both ways of giving a file up: the destructor, at the end of the inner block, and an
// explicit Discard.
TEST(HeldFolderTest, ADiscardedPendingFileLeavesNothing) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.what);
    ScopedUnnamed unnamed(way.unnamed);
    TempDir dir;
    WriteFile(dir / "a.txt", "the file before");
    HeldFolder folder;
    ASSERT_TRUE(OpenFolder(dir.path(), folder));
    {
      PendingFile file;
      ASSERT_TRUE(CreatePendingFileIn(folder, file));
      Write(file, "never named");
      // Destroyed uncommitted.
    }
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.txt"});
    PendingFile file;
    ASSERT_TRUE(CreatePendingFileIn(folder, file));
    Write(file, "never named");
    file.Discard();
    EXPECT_FALSE(file.pending());
    // A discarded file has nothing left to commit, so the call answers false and must leave the
    // existing a.txt alone.
    EXPECT_FALSE(CommitPendingFile(file, "a.txt"));
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(ReadFile(dir / "a.txt"), "the file before");
  }
}

TEST(HeldFolderTest, AFolderIsNeverReplacedAndTheFileStaysPending) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.what);
    ScopedUnnamed unnamed(way.unnamed);
    TempDir dir;
    MakeDirs(dir / "d");
    WriteFile(dir / "d/inside.txt", "kept");
    HeldFolder folder;
    ASSERT_TRUE(OpenFolder(dir.path(), folder));
    PendingFile file;
    ASSERT_TRUE(CreatePendingFileIn(folder, file));
    Write(file, "data");
    // The target is a folder with a file in it. The refusal must not use up the pending file,
    // whose data would otherwise be lost with it.
    EXPECT_FALSE(CommitPendingFile(file, "d"));
    EXPECT_TRUE(file.pending());
    EXPECT_EQ(ReadFile(dir / "d/inside.txt"), "kept");
    // Still whole: it can take another name.
    ASSERT_TRUE(CommitPendingFile(file, "e.txt"));
    // The test never flushed the stream, so the commit itself has to see that the buffered bytes
    // reach the file.
    EXPECT_EQ(ReadFile(dir / "e.txt"), "data");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"d", "e.txt"}));
  }
}

TEST(HeldFolderTest, AFolderThatTakesNoFileMakesNoPendingFile) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: a folder's permissions are not mode bits";
#else
  TempDir dir;
  MakeDirs(dir / "ro");
  // Another user must be able to pass through the temporary folder to reach ro.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  // Mode 0555 lets the folder be opened and listed but no entry be made in it. Root is not bound
  // by these bits, hence the run as nobody.
  ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);
  // The lambda reports by text instead of by assertions: each failure adds a line naming the way,
  // and an empty result means both ways held. It opens "ro" by a relative name, so it relies on
  // dir being its current folder.
  const std::string result = test::RunAsNobody(dir.path(), [] {
    std::string failures;
    for (const Way& way : kWays) {
      ScopedUnnamed unnamed(way.unnamed);
      HeldFolder folder;
      if (!OpenFolder("ro", folder)) return std::string("ro cannot be opened");
      PendingFile file;
      if (CreatePendingFileIn(folder, file)) failures += std::string(way.what) + ": made\n";
      // Checked apart from the answer: a refused creation must not leave the object claiming a
      // file.
      if (file.pending()) failures += std::string(way.what) + ": pending\n";
    }
    return failures;
  });
  if (result == "skip") GTEST_SKIP() << "the user nobody cannot reach " << dir.path();
  EXPECT_EQ(result, "");
  EXPECT_EQ(NamesIn(dir / "ro"), std::vector<std::string>{});
#endif
}

TEST(HeldFolderTest, ClearingAReadOnlyMarkNeverFollowsALink) {
  TempDir dir;
  MakeDirs(dir / "in");
  WriteFile(dir / "in/ro.txt", "read-only");
  WriteFile(dir / "victim", "outside");
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesA((dir / "in/ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
#else
  ASSERT_EQ(chmod((dir / "in/ro.txt").c_str(), 0444), 0);
  // The victim is read-only as well, so clearing the mark through the link would show as a changed
  // mode.
  ASSERT_EQ(chmod((dir / "victim").c_str(), 0444), 0);
  // The link text is resolved from the folder in, so "../victim" is the file beside that folder.
  ASSERT_EQ(symlink("../victim", (dir / "in/l").c_str()), 0);
#endif
  HeldFolder folder;
  ASSERT_TRUE(OpenFolder(dir / "in", folder));
  EXPECT_TRUE(ClearReadOnlyIn(folder, "ro.txt"));
  EXPECT_FALSE(ClearReadOnlyIn(folder, "missing"));
#ifdef _WIN32
  EXPECT_EQ(GetFileAttributesA((dir / "in/ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
#else
  // Only the owner's write bit is added: 0444 with 0200 gives 0644.
  EXPECT_EQ(test::ModeOf(dir / "in/ro.txt"), 0644u);
  EXPECT_FALSE(ClearReadOnlyIn(folder, "l"));
  EXPECT_EQ(test::ModeOf(dir / "victim"), 0444u);
#endif
}

#ifndef _WIN32
// In a child process: once a host gives up, the file being written goes and
// none is made after it.
TEST(HeldFolderTest, AnInterruptedHostRemovesTheNamedPendingFiles) {
  TempDir dir;
  MakeDirs(dir / "one");
  MakeDirs(dir / "two");
  WriteFile(dir / "one/a.txt", "the file before");
  // Removing the unfinished files also stops later ones from being made, an effect that would
  // break the tests after this one if it happened in their process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only files with a name can be seen in the listings below. The setting ends with the child,
    // so it is not put back.
    AllowUnnamedPendingFiles(false);
    HeldFolder one;
    HeldFolder two;
    PendingFile first;
    PendingFile second;
    // Folder one then lists a.txt and its pending file, two names, and folder two only its pending
    // file. Without this check, the removal could seem to work when nothing had been there.
    const bool made = OpenFolder(dir / "one", one) && OpenFolder(dir / "two", two) &&
                      CreatePendingFileIn(one, first) && CreatePendingFileIn(two, second) &&
                      NamesIn(dir / "one").size() == 2 && NamesIn(dir / "two").size() == 1;
    // Takes no folder or file, so a single call has to reach the pending files of both folders.
    RemoveUnfinishedPendingFiles();
    const bool gone =
        NamesIn(dir / "one") == std::vector<std::string>{"a.txt"} && NamesIn(dir / "two").empty();
    PendingFile later;
    // The && reads errno only after the creation has failed, before another call can change it.
    const bool refused = !CreatePendingFileIn(one, later) && errno == EINTR;
    // Ends the child without running destructors, so the parent finds the folders as the removal
    // left them and not as PendingFile's own clean-up would. The exit code carries the three
    // results to the parent.
    _exit(made && gone && refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so WIFEXITED is asked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(NamesIn(dir / "one"), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(ReadFile(dir / "one/a.txt"), "the file before");
  EXPECT_EQ(NamesIn(dir / "two"), std::vector<std::string>{});
}
#endif

#ifndef _WIN32
TEST(HeldFolderTest, ALinkUnderTheNameIsReplacedItselfNeverWrittenThrough) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.what);
    ScopedUnnamed unnamed(way.unnamed);
    TempDir dir;
    MakeDirs(dir / "in");
    WriteFile(dir / "victim", "outside");
    ASSERT_EQ(symlink("../victim", (dir / "in/l").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "in/dangling").c_str()), 0);
    HeldFolder folder;
    ASSERT_TRUE(OpenFolder(dir / "in", folder));
    for (const char* name : {"l", "dangling"}) {
      PendingFile file;
      ASSERT_TRUE(CreatePendingFileIn(folder, file));
      Write(file, name);
      ASSERT_TRUE(CommitPendingFile(file, name)) << name;
      // lstat describes the entry itself; stat would follow a link that was left in place and
      // report a regular file for "l".
      struct stat info {};
      ASSERT_EQ(lstat((dir / "in/" + name).c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
      EXPECT_EQ(ReadFile(dir / "in/" + name), name);
    }
    EXPECT_EQ(ReadFile(dir / "victim"), "outside");
    EXPECT_FALSE(PathExists(dir / "nowhere"));
    // The dangling link points to in/nowhere, so a write through it would show up here as a third
    // name.
    EXPECT_EQ(NamesIn(dir / "in"), (std::vector<std::string>{"dangling", "l"}));
  }
}
#endif

}  // namespace
}  // namespace zef
