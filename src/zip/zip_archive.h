// The ZIP writer: local headers patched on close, central directory kept in
// memory and written with the end record when the archive is closed.
#ifndef ZEF_ZIP_ZIP_ARCHIVE_H
#define ZEF_ZIP_ZIP_ARCHIVE_H

#include <cstdint>
#include <memory>

#include "zip/zip_file_io.h"
#include "zip/zip_records.h"
#include "zip/zip_status.h"

namespace zef {

class ZipArchive {
 public:
  ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  virtual ~ZipArchive();

  // Creates or truncates path; takes ownership of io (a new ZipFileIO when null).
  bool Open(const char* path, ZipFileIO* io = nullptr);
  bool IsOpen() const { return open_; }
  // method 0 (stored) or 8 (deflate); info may be null.
  int32_t OpenFileInZip(const char* name, const ZipNewEntryInfo* info, int method, int level);
  int32_t WriteFileInZip(const void* buffer, uint32_t length);
  int32_t CloseFileInZip();
  int32_t Close();

 private:
  bool open_ = false;
  // Remaining fields are private to the writer's implementation.
  std::unique_ptr<ZipFileIO> io_;
};

}  // namespace zef

#endif
