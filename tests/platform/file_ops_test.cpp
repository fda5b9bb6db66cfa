// The file services behind extraction, on real files in a temporary folder.
#include "platform/file_ops.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <string>

#include "support/test_support.h"

namespace zef {
namespace {

using test::MakeDirs;
using test::PathExists;
using test::TempDir;
using test::WriteFile;

#ifndef _WIN32
// The word struct is needed because a function has the same name as the type. A failed call is
// reported but does not stop the test; the caller then gets a zeroed structure.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}
#endif

TEST(FileOpsTest, FileExistsOnlyForReadableFiles) {
  TempDir dir;
  WriteFile(dir / "file.txt", "x");
  MakeDirs(dir / "folder");
  EXPECT_TRUE(FileExists((dir / "file.txt").c_str()));
  // Library paths may use '\'.
  EXPECT_TRUE(FileExists((dir.path() + "\\file.txt").c_str()));
  // A folder is there but does not count as a file.
  EXPECT_FALSE(FileExists((dir / "folder").c_str()));
  EXPECT_FALSE(FileExists((dir / "missing").c_str()));
  EXPECT_FALSE(FileExists(""));
}

// The rest in its Linux form; file_ops_windows_test.cpp has the Windows one.
#ifndef _WIN32
TEST(FileOpsTest, DeleteAndLastError) {
  TempDir dir;
  WriteFile(dir / "gone.txt", "x");
  EXPECT_TRUE(DeleteFileA((dir / "gone.txt").c_str()));
  EXPECT_FALSE(PathExists(dir / "gone.txt"));
  // Deleting the same name again provokes the failure whose code is read next. No other system
  // call should come between the two, as it could replace the code.
  EXPECT_FALSE(DeleteFileA((dir / "gone.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<uint32_t>(ENOENT));
  EXPECT_FALSE(IsAccessDeniedError(GetLastError()));
  // Both errno values for a refused operation count as access denied, while ENOENT above does not.
  EXPECT_TRUE(IsAccessDeniedError(EACCES));
  EXPECT_TRUE(IsAccessDeniedError(EPERM));
}

TEST(FileOpsTest, NormalAttributesGiveTheOwnerWriteBack) {
  TempDir dir;
  const std::string path = dir / "ro.txt";
  WriteFile(path, "x");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  // Owner write is added to the bits already there: 0444 | 0200 is 0644. The mask 07777 drops the
  // file type, which st_mode also carries.
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0644u);
  // Other attribute values leave the file alone.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // An attribute value that is ignored still reports success.
  EXPECT_TRUE(SetFileAttributesA(path.c_str(), 1));
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0444u);
  EXPECT_FALSE(SetFileAttributesA((dir / "missing").c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST(FileOpsTest, LastWriteTimeIsSetAndAccessTimeKept) {
  TempDir dir;
  const std::string path = dir / "t.txt";
  WriteFile(path, "x");
  // The first entry is the access time, the second the modification time. Both start at an old
  // value, so the checks below can tell the one that was changed from the one that was kept.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_TRUE(SetFileLastWriteTime(path.c_str(), 1268575200));
  const struct stat info = StatOf(path);
  EXPECT_EQ(info.st_mtime, 1268575200);
  EXPECT_EQ(info.st_atime, 1000000000);
  // A missing file must be reported as a failure, not created.
  EXPECT_FALSE(SetFileLastWriteTime((dir / "missing").c_str(), 0));
}

TEST(FileOpsTest, SetFileModeAppliesTheBits) {
  TempDir dir;
  const std::string path = dir / "m.txt";
  WriteFile(path, "x");
  EXPECT_TRUE(SetFileMode(path.c_str(), 0750));
  // Compares all twelve permission bits, so a bit that was added or lost would show, not just the
  // owner's.
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0750u);
  EXPECT_FALSE(SetFileMode((dir / "missing").c_str(), 0644));
}

#endif

}  // namespace
}  // namespace zef
