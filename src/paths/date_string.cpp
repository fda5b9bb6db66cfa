// Dates in the layout ctime() writes, read as local time.
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "zefarchiver/utilities.h"

namespace zef {
namespace {

static_assert(sizeof(std::time_t) == 8, "dates need a 64-bit time_t");

// The length of "Thu Jan  1 00:00:00 1970\n".
constexpr size_t kCtimeLength = 25;

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                               "Aug", "Sep", "Oct", "Nov", "Dec", ""};

int MonthIndex(const char* name) {
  for (int i = 0; kMonths[i][0] != '\0'; ++i) {
    if (std::strcmp(name, kMonths[i]) == 0) return i;
  }
  return -1;
}

}  // namespace
}  // namespace zef

int64_t DateStringToSeconds(const char* text) {
  if (text == nullptr || std::strlen(text) < zef::kCtimeLength) return 0;
  std::tm fields{};
  char weekday[4] = {};
  char month[4] = {};
  int year = 0;
  // Fields that are not read keep their zero: a missing year is year 0,
  // long before what the conversion accepts.
  (void)std::sscanf(text, "%3s %3s %d %d:%d:%d %d", weekday, month, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &year);
  // The year counts from 1900 in the record; a year whose offset does not
  // fit cannot be converted.
  if (year < INT_MIN + 1900) return -1;
  fields.tm_year = year - 1900;
  fields.tm_mon = zef::MonthIndex(month);
  fields.tm_isdst = -1;
  // Out-of-range fields fold into their neighbours; instants before
  // 1970-01-01 00:00:00 UTC are not accepted.
  const std::time_t seconds = std::mktime(&fields);
  return seconds < 0 ? -1 : static_cast<int64_t>(seconds);
}
