/*
 * Independent helpers that judge a path by its extension, turn local broken-down time into ZIP or
 * DOS form, and swap one byte for another in a string. A file's time passes from its last write
 * through the local fields and the year clamp to the packed DOS value.
 */
#include "create/build_services.h"

#include <cstring>

#include "hxpv/hx_multibyte.h"
#include "platform/ascii_case.h"
#include "platform/file_status.h"
#include "platform/native_path.h"

namespace zef {

bool IsExecutableName(const char* path) {
  if (path == nullptr) return false;
  // Everything from the last dot is compared, so "a.exe.txt" is judged by ".txt", and
  // "v1.exe/tool" leaves ".exe/tool", which matches nothing.
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return false;
  static const char* const kExecutableExtensions[] = {".com", ".bat", ".exe",
                                                      ".dll", ".cmd", ".btm"};
  for (const char* extension : kExecutableExtensions) {
    if (EqualsIgnoringAsciiCase(dot, extension)) return true;
  }
  return false;
}

ZipDateTime ZipDateTimeOfLocalFields(const std::tm& fields) {
  ZipDateTime dateTime;
  dateTime.second = static_cast<uint32_t>(fields.tm_sec);
  dateTime.minute = static_cast<uint32_t>(fields.tm_min);
  dateTime.hour = static_cast<uint32_t>(fields.tm_hour);
  dateTime.day = static_cast<uint32_t>(fields.tm_mday);
  dateTime.month = static_cast<uint32_t>(fields.tm_mon);
  dateTime.year = static_cast<uint32_t>(fields.tm_year);
  return dateTime;
}

uint32_t DosDateTimeOfLocalFields(const std::tm& fields) {
  constexpr uint32_t kFirstDosInstant = (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  constexpr uint32_t kLastDosInstant =
      (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);  // 2107-12-31 23:59:58
  // Widened before the addition so that an extreme tm_year cannot overflow. A tm_year of 207 gives
  // 2107 and is still encoded; 208 gives the last instant.
  const int64_t year = static_cast<int64_t>(fields.tm_year) + 1900;
  if (year < 1980) return kFirstDosInstant;
  if (year > 2107) return kLastDosInstant;
  return DosDateTimeFromZipDateTime(ZipDateTimeOfLocalFields(fields));
}

bool GetFileDosDateTime(const char* path, uint32_t& dosDateTime) {
  if (path == nullptr) return false;
  std::tm fields{};
  if (!GetLastWriteLocalFields(NativePath(path).c_str(), fields)) return false;
  dosDateTime = DosDateTimeOfLocalFields(fields);
  return true;
}

void ReplaceAllChars(std::string& text, char find, char put) {
  if (text.empty() || find == put || find == '\0') return;
  char* hit = hxMultiByteStrChr(&text[0], static_cast<unsigned char>(find));
  while (hit != nullptr) {
    *hit = put;
    // The search resumes on the byte just written. It moves on only because put differs from find,
    // which the early return ensures.
    hit = hxMultiByteStrChr(hit, static_cast<unsigned char>(find));
  }
}

}  // namespace zef
