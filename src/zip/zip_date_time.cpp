/*
 * Packs and unpacks DOS date/time by shifts and sums, with no range checks: a field too large for
 * its bits carries into the next one when packed.
 */
#include "zip/zip_records.h"

namespace zef {

ZipDateTime ZipDateTimeFromDosDateTime(uint32_t dosDateTime) {
  ZipDateTime result;
  result.second = (dosDateTime & 31u) * 2u;
  result.minute = (dosDateTime >> 5) & 63u;
  result.hour = (dosDateTime >> 11) & 31u;
  result.day = (dosDateTime >> 16) & 31u;
  result.month = ((dosDateTime >> 21) & 15u) - 1u;  // a month field of 0 wraps, as stored
  result.year = (dosDateTime >> 25) + 1980u;
  return result;
}

uint32_t DosDateTimeFromZipDateTime(const ZipDateTime& dateTime) {
  uint32_t year = dateTime.year;
  // A full year, one counted from 1900 and one from 1980 meet here: 2024, 124 and 44 all give 44.
  if (year >= 1980) {
    year -= 1980;
  } else if (year >= 80) {
    year -= 80;
  }
  const uint32_t date = dateTime.day + (dateTime.month + 1u) * 32u + year * 512u;
  const uint32_t time = dateTime.second / 2u + dateTime.minute * 32u + dateTime.hour * 2048u;
  return (date << 16) | time;
}

}  // namespace zef
