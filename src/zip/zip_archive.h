// The ZIP writer: local headers patched on close, central directory kept in
// memory and written with the end record when the archive is closed.
#ifndef ZEF_ZIP_ZIP_ARCHIVE_H
#define ZEF_ZIP_ZIP_ARCHIVE_H

#include <cstdint>
#include <memory>

#include "zip/central_directory_buffer.h"
#include "zip/codec.h"
#include "zip/zip_file_io.h"
#include "zip/zip_records.h"
#include "zip/zip_status.h"

namespace zef {

class ZipArchive {
 public:
  ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();

  // How entries reach the file. kSeekable writes each local header twice,
  // CRC and sizes patched in once the data is done; kStreaming never goes
  // back (a pipe, a socket): the header says a data descriptor follows the
  // data, and CRC and sizes go there.
  enum class Output { kSeekable, kStreaming };

  // Creates or truncates path; takes ownership of io (a new ZipFileIO when null).
  bool Open(const char* path, ZipFileIO* io = nullptr, Output output = Output::kSeekable);
  bool IsOpen() const { return open_; }
  // method 0 (stored) or 8 (deflate); info may be null. A precompressed
  // entry takes its data already in its method's form, through
  // WriteCompressedInZip instead of WriteFileInZip.
  ZipStatus OpenFileInZip(const char* name, const ZipNewEntryInfo* info, int method, int level,
                          bool precompressed = false);
  ZipStatus WriteFileInZip(const void* buffer, uint32_t length);
  // Data of a precompressed entry as it goes into the archive, standing for
  // rawSize bytes whose CRC-32 is crc.
  ZipStatus WriteCompressedInZip(const void* data, uint32_t size, uint32_t crc, uint64_t rawSize);
  // The open entry's data is text by zlib's rule.
  void MarkTextInZip();
  ZipStatus CloseFileInZip();
  ZipStatus Close();
  // Lets the archive go without its central directory: bytes still
  // buffered are dropped where the output allows it (a stream), an open
  // entry is left unfinished. For builds that are given up.
  void Abandon();

 private:
  struct EntryState;

  // Writes bytes at the current position.
  ZipStatus Append(const void* data, uint32_t size);
  // The local header, name and ZIP64 block, if any, of the entry.
  ZipStatus WriteLocalHeader(const EntryState& e);
  // The end record, after a ZIP64 end record and its locator when a count,
  // size or offset does not fit it.
  ZipStatus WriteEndRecords(uint64_t centralDirOffset, uint64_t centralDirSize);
  ZipStatus FlushPending();
  // Deflated entries: held whole while they may fit the whole-buffer codec,
  // streamed through zlib otherwise.
  bool Hold(const uint8_t* in, uint32_t length);
  ZipStatus CompressHeld(bool* done);
  ZipStatus StartStreaming();
  ZipStatus Compress(const uint8_t* in, uint32_t length, bool finish);
  ZipStatus PatchLocalHeader();
  // The CRC and sizes behind a streamed entry's data.
  ZipStatus WriteDataDescriptor();

  bool open_ = false;
  Output output_kind_ = Output::kSeekable;
  std::unique_ptr<ZipFileIO> io_;
  CentralDirectoryBuffer centralDirectory_;
  uint64_t entryCount_ = 0;
  // Kept from entry to entry, released when the archive is closed.
  std::unique_ptr<codec::DeflateStream> deflater_;
  std::unique_ptr<codec::WholeDeflater> whole_;
  std::unique_ptr<unsigned char[]> output_;
  std::unique_ptr<uint8_t[]> held_;  // the data of a held entry
  size_t heldCapacity_ = 0;
  std::unique_ptr<uint8_t[]> wholeOut_;  // its compressed form
  size_t wholeOutCapacity_ = 0;
  std::unique_ptr<EntryState> entry_;  // present while an entry is open
};

}  // namespace zef

#endif
