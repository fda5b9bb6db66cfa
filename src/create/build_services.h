// Small services of the archive build: executable names, file times and
// separator conversion.
#ifndef ZEF_CREATE_BUILD_SERVICES_H
#define ZEF_CREATE_BUILD_SERVICES_H

#include <cstdint>
#include <ctime>
#include <string>

#include "zip/zip_records.h"

namespace zef {

// True when the last extension of path is one that marks a program or a
// script (".com", ".bat", ".exe", ".dll", ".cmd", ".btm"), in any case.
bool IsExecutableName(const char* path);

// The DOS date (high half) and time (low half) of the file's last-write
// time in local time. False, dosDateTime unchanged, when the file cannot be
// examined.
bool GetFileDosDateTime(const char* path, uint32_t& dosDateTime);

// Broken-down local fields (tm_year from 1900, tm_mon from 0) as the
// writer takes them; DosDateTimeFromZipDateTime encodes them unclamped.
ZipDateTime ZipDateTimeOfLocalFields(const std::tm& fields);

// The DOS form of broken-down local fields. Dates before 1980 give the
// first DOS instant, dates after 2107 the last one.
uint32_t DosDateTimeOfLocalFields(const std::tm& fields);

// Replaces every byte find by put, skipping the trail bytes of double-byte
// characters of the current code page.
void ReplaceAllChars(std::string& text, char find, char put);

}  // namespace zef

#endif
