// Copies one source's data from its reader into the open ZIP entry.
#ifndef ZEF_CREATE_COPY_SOURCE_H
#define ZEF_CREATE_COPY_SOURCE_H

#include <cstdint>

#include "zefarchiver/writer.h"
#include "zip/zip_archive.h"

namespace zef {

// Reads the source piece by piece through buffer and writes each piece to
// the entry. 0 when the source is done, -1 after a reported failure.
// heldSourcePath is the source path as the caller's map holds it.
int32_t CopySourceToEntry(ZipArchive& zip, ZEFTransformParam param, const char* heldSourcePath,
                          ZEFFileReader& reader, uint8_t* buffer, uint32_t bufferSize);

}  // namespace zef

#endif
