// Local time as the archive's DOS times use it. Like Windows' file-time
// conversions, one offset serves every date: the local offset from UTC in
// force now, not the offset of the date being converted. A file stored and
// extracted on one machine therefore keeps its time exactly, summer time or
// not.
#ifndef ZEF_PLATFORM_LOCAL_TIME_H
#define ZEF_PLATFORM_LOCAL_TIME_H

#include <cstdint>
#include <ctime>

namespace zef {

// Seconds to add to UTC to get local time, as of the moment of the call.
int64_t CurrentLocalOffsetSeconds();

// The broken-down local fields (second..year; tm_mon from 0, tm_year from
// 1900) of the UTC instant utcSeconds, under the current offset.
std::tm LocalFieldsOf(int64_t utcSeconds);

// The UTC instant of broken-down local fields, under the current offset.
// Out-of-range fields fold into their neighbours as timegm folds them.
int64_t UtcOfLocalFields(const std::tm& fields);

}  // namespace zef

#endif
