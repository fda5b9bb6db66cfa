/*
 * Moves one source through the caller's buffer into the open entry, one read and one write per
 * round, until the reader ends or either side fails; a failure is reported here before false is
 * returned.
 */
#include "create/copy_source.h"

#include <cerrno>
#include <cstring>

#include "create/file_readers.h"
#include "reporting/report.h"

namespace zef {

void (*testOnlyAfterSourcePiece)(uint64_t bytesRead) = nullptr;

bool CopySourceToEntry(ZipArchive& zip, const char* archiveName, ZEFTransformParam param,
                       const char* heldSourcePath, ZEFFileReader& reader, uint8_t* buffer,
                       uint32_t bufferSize, ZEFArchWriter::PieceHook hook, void* hookContext) {
  uint64_t bytesRead = 0;
  for (;;) {
    const uint32_t count = reader.Read(buffer, bufferSize, param);
    // Tested before count is used: kReadFailed is 0xFFFFFFFF, which would otherwise pass for a
    // huge piece.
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
    if (hook != nullptr) hook(hookContext, heldSourcePath, bytesRead);
    // Cleared so that a value left by an earlier call is not reported as the reason for this
    // write's failure.
    errno = 0;
    if (zip.WriteFileInZip(buffer, count) != ZipStatus::kOk) {
      // The archive is what could not be written (a full disk, say), not
      // the source: its name and the system's reason.
      const int writeError = errno;
      Report(ZEFARCHIVER_ERROR_WRITING_FILE, archiveName);
      if (writeError != 0) Report(ZEFARCHIVER_ERROR_SYSTEM_ERROR_TEXT, std::strerror(writeError));
      return false;
    }
    // Spares a further read after the last piece.
    if (!reader.HasMoreData()) return true;
  }
}

}  // namespace zef
