// Small path and date utilities.
#ifndef ZEFARCHIVER_UTILITIES_H
#define ZEFARCHIVER_UTILITIES_H

#include <cstdint>
#include <string>

#include "zefarchiver/export.h"

// Creates a folder and every missing folder above it. 1 when the folder
// exists afterwards, 0 otherwise (errno tells why).
ZEF_API int zefMakeDir(const char* path);

// Removes "." and ".." components from a '\'-separated path. An empty result
// means the path could not be made canonical.
ZEF_API std::string zefMakePathCanonical(std::string path);

// Seconds since 1970-01-01 00:00:00 UTC of a ctime()-style local date such
// as "Thu Jan  1 00:00:00 1970\n"; 0 for a null or short text, -1 for a date
// the runtime cannot convert.
ZEF_API int64_t DateStringToSeconds(const char* text);

#endif
