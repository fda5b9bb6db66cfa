/*
 * Checks the small helpers a build relies on: telling program files by their extension, turning
 * separators without splitting double-byte characters, and packing times into 32-bit DOS form. The
 * time tests go both through a real file and straight from local fields. The code page override
 * outlives the call that sets it, so the test using it must put it back.
 */
#include "create/build_services.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/time.h>
#endif

#include <string>

#include "platform/code_page.h"
#include "platform/file_ops.h"
#include "platform/local_time.h"
#include "support/test_support.h"

namespace zef {
namespace {

TEST(BuildServicesTest, ExecutableNames) {
  struct Case {
    const char* path;
    bool executable;
  } cases[] = {
      {"tool.EXE", true},      {"run.Bat", true},    {"lib.dll", true},          {"a/b.com", true},
      {"x.CMD", true},         {"y.btm", true},      {"archive.exe.txt", false}, {"exe", false},
      {"dir.exe/file", false}, {"tool.exe2", false}, {"tool.ex", false},         {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsExecutableName(c.path), c.executable) << c.path;
}

TEST(BuildServicesTest, ReplaceAllCharsSkipsTrailBytes) {
  std::string plain = "C:\\dir\\sub\\file";
  ReplaceAllChars(plain, '\\', '/');
  EXPECT_EQ(plain, "C:/dir/sub/file");

  SetCodePageOverride(932);
  // 0x95 0x5C is one character whose second byte is not a separator.
  std::string doubleByte = "a\\\x95\x5C\\b";
  ReplaceAllChars(doubleByte, '\\', '/');
  // Put back before the check, so that later tests do not run under code page 932.
  SetCodePageOverride(-1);
  EXPECT_EQ(doubleByte, "a/\x95\x5C/b");
}

TEST(BuildServicesTest, FileTimeInLocalDosForm) {
  test::TempDir dir;
  const std::string path = dir / "f";
  test::WriteFile(path, "x");
  std::tm local{};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 5;
  local.tm_mday = 15;
  local.tm_hour = 10;
  local.tm_min = 20;
  local.tm_sec = 31;  // odd: DOS keeps two-second steps
#ifdef _WIN32
  ASSERT_TRUE(SetFileLastWriteTime(path.c_str(), UtcOfLocalFields(local)));
#else
  const timeval times[2] = {{UtcOfLocalFields(local), 0}, {UtcOfLocalFields(local), 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
#endif

  uint32_t dos = 0;
  ASSERT_TRUE(GetFileDosDateTime(path.c_str(), dos));
  // The DOS month counts from 1 while tm_mon counts from 0, so 5 becomes 6. Seconds are stored
  // halved: 31 gives 15, which reads back as 30.
  const uint32_t date = (2021 - 1980) << 9 | 6 << 5 | 15;
  const uint32_t time = 10 << 11 | 20 << 5 | 15;
  EXPECT_EQ(dos, date << 16 | time);

  uint32_t untouched = 1234;
  EXPECT_FALSE(GetFileDosDateTime((dir / "missing").c_str(), untouched));
  EXPECT_EQ(untouched, 1234u);
}

// The year has seven bits counted from 1980, so it ends at 1980 + 127 = 2107. The date fills the
// high half: 0x0021 is year 0, month 1, day 1.
TEST(BuildServicesTest, DatesOutsideTheDosRangeAreClamped) {
  std::tm early{};
  early.tm_year = 1970 - 1900;
  early.tm_mday = 1;
  EXPECT_EQ(DosDateTimeOfLocalFields(early), 0x00210000u);  // 1980-01-01 00:00:00
  std::tm late{};
  late.tm_year = 2200 - 1900;
  late.tm_mday = 1;
  EXPECT_EQ(DosDateTimeOfLocalFields(late), 0xFF9FBF7Du);  // 2107-12-31 23:59:58
}

}  // namespace
}  // namespace zef
