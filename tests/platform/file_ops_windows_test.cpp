// The file services behind extraction in their Windows form: Win32 calls
// on real files in a temporary folder. file_ops_test.cpp has the cases both
// systems share.
// file_ops.h first: its FILE_ATTRIBUTE_NORMAL is a macro of <windows.h>.
#include "platform/file_ops.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/test_support.h"

namespace zef {
namespace {

using test::ModeOf;
using test::PathExists;
using test::TempDir;
using test::WriteFile;

// The seconds between the start of FILETIME counting and the Unix epoch, added on the way to
// FILETIME and subtracted on the way back.
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600;

// Joins the two 32-bit halves into one count of 100-nanosecond ticks; the high half is widened
// first because a 32-bit value cannot be shifted by 32. Ten million ticks make a second, and the
// division drops any fraction.
int64_t UnixSecondsOf(const FILETIME& time) {
  const uint64_t ticks = static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000000) - kUnixEpochInFileTimeSeconds;
}

FILETIME FileTimeOf(int64_t unixSeconds) {
  // The offset is added before the scaling, so Unix time 0 becomes 11644473600 * 10000000 ticks.
  // The sum must not be negative, since it is converted to an unsigned type.
  const uint64_t ticks =
      static_cast<uint64_t>(unixSeconds + kUnixEpochInFileTimeSeconds) * 10000000;
  FILETIME time;
  // The cast keeps the low 32 bits; the shift below moves the upper half into reach of the same
  // cast.
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

TEST(FileOpsTest, DeleteAndLastError) {
  TempDir dir;
  WriteFile(dir / "gone.txt", "x");
  EXPECT_TRUE(DeleteFileA((dir / "gone.txt").c_str()));
  EXPECT_FALSE(PathExists(dir / "gone.txt"));
  EXPECT_FALSE(DeleteFileA((dir / "gone.txt").c_str()));
  // Read straight after the failed call, before another Win32 call can replace the code.
  EXPECT_EQ(GetLastError(), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(IsAccessDeniedError(GetLastError()));
  // A read-only file refuses to be deleted with access denied.
  WriteFile(dir / "ro.txt", "x");
  // The leading :: names the Win32 function itself, so the starting state does not depend on the
  // code under test.
  ASSERT_TRUE(::SetFileAttributesA((dir / "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileA((dir / "ro.txt").c_str()));
  EXPECT_TRUE(IsAccessDeniedError(GetLastError()));
  // Clearing the mark is what lets the next deletion of the same file succeed.
  EXPECT_TRUE(SetFileAttributesA((dir / "ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA((dir / "ro.txt").c_str()));
}

TEST(FileOpsTest, NormalAttributesClearTheReadOnlyMark) {
  TempDir dir;
  const std::string path = dir / "ro.txt";
  WriteFile(path, "x");
  ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  // Windows keeps a single read-only mark rather than permission bits, so ModeOf gives 0444 with
  // the mark and 0666 without it.
  EXPECT_EQ(ModeOf(path), 0444u);
  EXPECT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(ModeOf(path), 0666u);
  EXPECT_FALSE(SetFileAttributesA((dir / "missing").c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST(FileOpsTest, LastWriteAndCreationTimesAreSetAndAccessTimeKept) {
  TempDir dir;
  const std::string path = dir / "t.txt";
  WriteFile(path, "x");
  // All three times start at one old value, so a time that is set and a time that is kept can be
  // told apart afterwards.
  const FILETIME old = FileTimeOf(1000000000);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(file, &old, &old, &old));
  // The file was opened with share mode 0, which bars other opens. The handle must be closed
  // before SetFileLastWriteTime is given the same path.
  CloseHandle(file);

  EXPECT_TRUE(SetFileLastWriteTime(path.c_str(), 1268575200));
  file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME creation;
  FILETIME access;
  FILETIME write;
  // Reads the times through the handle without reading the file's data, which could itself move
  // the access time.
  ASSERT_TRUE(GetFileTime(file, &creation, &access, &write));
  CloseHandle(file);
  EXPECT_EQ(UnixSecondsOf(write), 1268575200);
  // The creation time follows the write time, although the function's name speaks only of the
  // latter.
  EXPECT_EQ(UnixSecondsOf(creation), 1268575200);
  EXPECT_EQ(UnixSecondsOf(access), 1000000000);
  EXPECT_FALSE(SetFileLastWriteTime((dir / "missing").c_str(), 0));
}

TEST(FileOpsTest, SetFileModeKeepsTheReadOnlyState) {
  TempDir dir;
  const std::string path = dir / "m.txt";
  WriteFile(path, "x");
  // Without the owner-write bit the file becomes read-only; with it, writable.
  EXPECT_TRUE(SetFileMode(path.c_str(), 0550));
  // 0550 lacks the owner-write bit 0200, so the file gets the read-only mark. The execute bits
  // leave no trace in the result.
  EXPECT_EQ(ModeOf(path), 0444u);
  EXPECT_TRUE(SetFileMode(path.c_str(), 0750));
  EXPECT_EQ(ModeOf(path), 0666u);
  // Mode 0 also lacks owner write and still reads as 0444, because reading cannot be taken away
  // through this mark. The file stays read-only until the last line clears it, so that the folder
  // can be removed.
  EXPECT_TRUE(SetFileMode(path.c_str(), 0));
  EXPECT_EQ(ModeOf(path), 0444u);
  EXPECT_FALSE(SetFileMode((dir / "missing").c_str(), 0644));
  ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace zef
