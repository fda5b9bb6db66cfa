#include <windows.h>

#include "platform/local_time.h"

namespace zef {
namespace {

constexpr int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns

int64_t TicksOf(const FILETIME& time) {
  return static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 |
                              time.dwLowDateTime);
}

}  // namespace

// FileTimeToLocalFileTime applies the bias in force now, whatever the date:
// the rule the archive's DOS times follow.
int64_t CurrentLocalOffsetSeconds() {
  FILETIME utc;
  FILETIME local;
  GetSystemTimeAsFileTime(&utc);
  if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
  const int64_t ticks = TicksOf(local) - TicksOf(utc);
  // Rounded to whole seconds: the two readings share one instant.
  return (ticks + (ticks >= 0 ? kTicksPerSecond / 2 : -kTicksPerSecond / 2)) / kTicksPerSecond;
}

std::tm LocalFieldsOf(int64_t utcSeconds) {
  const __time64_t shifted = static_cast<__time64_t>(utcSeconds + CurrentLocalOffsetSeconds());
  std::tm fields{};
  _gmtime64_s(&fields, &shifted);
  return fields;
}

int64_t UtcOfLocalFields(const std::tm& fields) {
  std::tm copy = fields;
  return static_cast<int64_t>(_mkgmtime64(&copy)) - CurrentLocalOffsetSeconds();
}

}  // namespace zef
