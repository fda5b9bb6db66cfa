/* The library's C interface: every entry point with C linkage, for hosts
 * written in C or built with another compiler than the library. It
 * declares the one-call entry points, zefUseOrvaneOutputFcns and zef_free,
 * and includes the entries interface (entries.h). The C++ headers include
 * it, so a C++ host sees the same declarations through zefarchiver.h.
 *
 *   const char* sources[] = {"data/config.ini"};
 *   const char* names[] = {"config.ini"};
 *   void* text = NULL;
 *   if (zefCreateZipFile("app.zef", sources, names, 1) &&
 *       ReadOneFileFromZef("app.zef", "config.ini", &text)) {
 *     puts((const char*)text);
 *     zef_free(text);
 *   }
 *
 * Memory: a buffer the library hands to the caller is released with
 * zef_free, which gives it back to the heap it came from. A host that uses
 * the same C runtime as the library (on Linux every host; on Windows a host
 * built with MinGW-w64 against msvcrt.dll) may use free as well; a host
 * with a C runtime of its own (Microsoft's compilers, the UCRT) must use
 * zef_free. Strings passed in stay the caller's.
 *
 * Strings are NUL-terminated byte strings in the process's multibyte code
 * page. The functions report through the library's error and output
 * channels (see zefUseOrvaneOutputFcns); text is discarded until a host
 * installs handlers. */
#ifndef ZEFARCHIVER_ZEFARCHIVER_C_H
#define ZEFARCHIVER_ZEFARCHIVER_C_H

#ifndef __cplusplus
#include <stdbool.h>
#endif
#include <stdint.h>

#include "zefarchiver/entries.h"
#include "zefarchiver/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Builds archiveName from count pairs of source paths and archive names
 * (an empty name stores the source under its own path); a name without
 * any '.' gets ".zef". True when the archive was built without error; a
 * failed build leaves no archive. A count of 0 or less answers false and
 * touches nothing. */
ZEF_API bool zefCreateZipFile(const char* archiveName, const char* const* sourcePaths,
                              const char* const* archiveNames, int32_t count);

/* Unpacks the whole archive (archiveName, or archiveName.zef when no such
 * file exists) into the current folder, replacing existing files. True
 * when every entry was extracted. */
ZEF_API bool zefExtractZipFile(const char* archiveName);

/* Reads one entry into a buffer that holds its bytes followed by a zero
 * byte (so a text entry is a C string; its size is not handed out), and
 * stores the buffer's address in *buffer. Release it with zef_free (see
 * Memory above). On failure *buffer keeps its old value. */
ZEF_API bool ReadOneFileFromZef(const char* archiveName, const char* entryName, void** buffer);

/* Releases memory the library handed to the caller (the buffer of
 * ReadOneFileFromZef). A null pointer is ignored. */
ZEF_API void zef_free(void* memory);

/* Sends both channels to the process's standard output. */
ZEF_API void zefUseOrvaneOutputFcns(void);

#ifdef __cplusplus
}
#endif

#endif
