/*
 * Moves one source into the open entry through the caller's buffer, alternating reads and writes
 * until the reader is done or a step fails. The caller opens and closes the entry.
 */
#include "create/copy_source.h"

#include "create/file_readers.h"
#include "reporting/report.h"

namespace zef {

void (*testOnlyAfterSourcePiece)(uint64_t bytesRead) = nullptr;

bool CopySourceToEntry(ZipArchive& zip, ZEFTransformParam param, const char* heldSourcePath,
                       ZEFFileReader& reader, uint8_t* buffer, uint32_t bufferSize,
                       ZEFArchWriter::PieceHook hook, void* hookContext) {
  uint64_t bytesRead = 0;
  for (;;) {
    const uint32_t count = reader.Read(buffer, bufferSize, param);
    // Tested before the count is used, since this unsigned value would otherwise pass for a huge
    // piece.
    if (count == kReadFailed) {
      const uint32_t message = reader.GetLastError() == ZEFREADER_EMPTY_INPUT
                                   ? ZEFARCHIVER_BAD_ZERO_LENGTH_FILE
                                   : ZEFARCHIVER_ERROR_READING_FILE;
      Report(message, heldSourcePath);
      return false;
    }
    if (count < 1) return true;
    bytesRead += count;
    if (testOnlyAfterSourcePiece != nullptr) testOnlyAfterSourcePiece(bytesRead);
    // Runs before the write, so bytesRead already includes a piece not yet in the entry.
    if (hook != nullptr) hook(hookContext, heldSourcePath, bytesRead);
    if (zip.WriteFileInZip(buffer, count) != ZipStatus::kOk) {
      Report(ZEFARCHIVER_ERROR_WRITING_FILE, heldSourcePath);
      return false;
    }
    if (!reader.HasMoreData()) return true;
  }
}

}  // namespace zef
