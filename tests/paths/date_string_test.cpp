/*
 * Checks how DateStringToSeconds turns a fixed-width local date text into seconds since 1970. One
 * table holds the expected result for two time zones, and each test sets its zone before it
 * converts. Text that is null or too short gives 0, while a date that cannot be read gives -1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "support/test_support.h"
#include "zefarchiver/utilities.h"

namespace zef {
namespace {

struct DateCase {
  const char* text;
  int64_t utc;
  int64_t newYork;
};

// New York is 18000 seconds behind UTC in winter and 14400 in summer. Fields out of range carry
// over: 32 January is 1 February, 31 * 86400 = 2678400.
const DateCase kCases[] = {
    {"Thu Jan  1 00:00:00 1970\n", 0, 18000},
    {"Mon Jan  1 00:00:00 1970\n", 0, 18000},  // the weekday is ignored
    {"Thu Jan  1 00:00:00 1970", 0, 0},        // no line feed: too short
    {"", 0, 0},
    {"Sat Jan  1 00:00:00 2000\n", 946684800, 946684800 + 18000},
    {"Sun Jul  4 12:00:00 2021\n", 1625400000, 1625414400},  // summer time in New York
    {"Sun Feb 30 12:00:00 2020\n", 1583064000, 1583082000},  // 1 March
    {"Thu Jan  1 00:00:60 1970\n", 60, 18060},
    {"Thu Jan 32 00:00:00 1970\n", 2678400, 2678400 + 18000},
    {"Sat JAN 15 06:30:00 2020\n", 1576391400, 1576409400},  // unknown month: December before
    {"Fri Jan  1 00:00:00 2100\n", 4102444800, 4102444800 + 18000},
    {"Wed Dec 31 23:59:59 1969\n", -1, 17999},
    {"xxxxxxxxxxxxxxxxxxxxxxxxx", -1, -1},    // no date at all
    {"Thu Jan  1 00:00:00      \n", -1, -1},  // the year is missing
    {"Thu Jan  1 00:00:00 -2147483648\n", -1, -1},
};

TEST(DateStringTest, InUtc) {
  test::ScopedTimeZone zone("UTC");
  for (const DateCase& c : kCases) EXPECT_EQ(DateStringToSeconds(c.text), c.utc) << c.text;
}

TEST(DateStringTest, InNewYork) {
  ZEF_SKIP_ON_WINDOWS("the local time zone comes from the system, not from TZ");
  test::ScopedTimeZone zone("America/New_York");
  for (const DateCase& c : kCases) EXPECT_EQ(DateStringToSeconds(c.text), c.newYork) << c.text;
}

TEST(DateStringTest, LocalMidnightOfTheEpochEastOfUtcIsBefore1970) {
  ZEF_SKIP_ON_WINDOWS("the local time zone comes from the system, not from TZ");
  test::ScopedTimeZone zone("Asia/Tokyo");
  // Midnight in Tokyo is 32400 seconds before the epoch, yet the answer is -1, the same as for an
  // unreadable date.
  EXPECT_EQ(DateStringToSeconds("Thu Jan  1 00:00:00 1970\n"), -1);
  EXPECT_EQ(DateStringToSeconds("Thu Jan  1 09:00:00 1970\n"), 0);
}

TEST(DateStringTest, NullText) { EXPECT_EQ(DateStringToSeconds(nullptr), 0); }

}  // namespace
}  // namespace zef
