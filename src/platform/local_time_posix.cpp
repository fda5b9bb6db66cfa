/*
 * Shifts instants by the current offset and leaves the calendar work to the UTC functions, so the
 * time-zone rules of the converted date play no part.
 */
#include "platform/local_time.h"

namespace zef {

int64_t CurrentLocalOffsetSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

std::tm LocalFieldsOf(int64_t utcSeconds) {
  const std::time_t shifted = static_cast<std::time_t>(utcSeconds + CurrentLocalOffsetSeconds());
  std::tm fields{};
  gmtime_r(&shifted, &fields);
  return fields;
}

int64_t UtcOfLocalFields(const std::tm& fields) {
  // timegm normalises the fields it is given, hence the copy.
  std::tm copy = fields;
  return static_cast<int64_t>(timegm(&copy)) - CurrentLocalOffsetSeconds();
}

}  // namespace zef
