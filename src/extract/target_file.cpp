#include "extract/target_file.h"

#include <ctime>

#include "extract/driver_messages.h"
#include "platform/file_ops.h"
#include "platform/local_time.h"
#include "reporting/message_ids.h"
#include "zip/zip_records.h"

namespace zef {
namespace {

bool IsLeapYear(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month counts from 0.
uint32_t DaysInMonth(uint32_t month, uint32_t year) {
  static const uint32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 1 && IsLeapYear(year) ? 29 : kDays[month];
}

}  // namespace

bool IsRealMoment(const ZipDateTime& when) {
  // month counts from 0 and wraps below it for a stored month of 0.
  if (when.month > 11) return false;
  return when.day >= 1 && when.day <= DaysInMonth(when.month, when.year) && when.hour <= 23 &&
         when.minute <= 59 && when.second <= 59;
}

bool RemoveExistingFile(const HeldFolder& folder, const std::string& name, const char* path) {
  if (NodeTypeIn(folder, name) == NodeType::kFolder) return false;
  if (RemoveFileIn(folder, name)) return true;
  if (!IsAccessDeniedError(GetLastError())) return false;
  // Through the folder and without following a link: a link's read-only
  // target outside the folder must not become writable.
  if (!ClearReadOnlyIn(folder, name)) {
    Report(UNZIPDRIVER_WRITE_ACCESS_DENIED, path);
    return false;
  }
  return RemoveFileIn(folder, name);
}

namespace {

// The moment of a DOS date/time taken as local time; false for a date
// that does not exist.
bool UtcOfDosDateTime(uint32_t dosDateTime, int64_t* utcSeconds) {
  const ZipDateTime when = ZipDateTimeFromDosDateTime(dosDateTime);
  if (!IsRealMoment(when)) return false;
  std::tm fields{};
  fields.tm_year = static_cast<int>(when.year) - 1900;
  fields.tm_mon = static_cast<int>(when.month);
  fields.tm_mday = static_cast<int>(when.day);
  fields.tm_hour = static_cast<int>(when.hour);
  fields.tm_min = static_cast<int>(when.minute);
  fields.tm_sec = static_cast<int>(when.second);
  *utcSeconds = UtcOfLocalFields(fields);
  return true;
}

}  // namespace

void SetFileDosDateTime(const char* path, uint32_t dosDateTime) {
  int64_t utcSeconds = 0;
  if (UtcOfDosDateTime(dosDateTime, &utcSeconds)) SetFileLastWriteTime(path, utcSeconds);
}

void SetOpenFileDosDateTime(std::FILE* file, uint32_t dosDateTime) {
  int64_t utcSeconds = 0;
  if (UtcOfDosDateTime(dosDateTime, &utcSeconds)) SetOpenFileLastWriteTime(file, utcSeconds);
}

bool EntryModificationTime(const ZipEntryInfo& info, UtcMoment* time) {
  if (info.hasUtcModificationTime) {
    time->seconds = info.utcModificationTime;
    time->nanoseconds = info.utcModificationNanoseconds;
    return true;
  }
  time->nanoseconds = 0;
  return UtcOfDosDateTime(info.dosDateTime, &time->seconds);
}

}  // namespace zef
