// Copies one source's data from its reader into the open ZIP entry.
#ifndef ZEF_CREATE_COPY_SOURCE_H
#define ZEF_CREATE_COPY_SOURCE_H

#include <cstdint>

#include "zefarchiver/writer.h"
#include "zip/zip_archive.h"

namespace zef {

// Reads the source piece by piece through buffer and writes each piece to
// the entry. True when the source is done, false after a reported failure.
// heldSourcePath is the source path as the caller's map holds it;
// archiveName names the archive in a failure to write it. hook, when not
// null, hears of every piece read (ZEFArchWriter::SetPieceHook).
bool CopySourceToEntry(ZipArchive& zip, const char* archiveName, ZEFTransformParam param,
                       const char* heldSourcePath, ZEFFileReader& reader, uint8_t* buffer,
                       uint32_t bufferSize, ZEFArchWriter::PieceHook hook = nullptr,
                       void* hookContext = nullptr);

// Test-only: when set, called after each piece read from a source with the
// bytes read from it so far, so that fault tests change the source at a
// known point. Never set outside tests.
extern void (*testOnlyAfterSourcePiece)(uint64_t bytesRead);

}  // namespace zef

#endif
