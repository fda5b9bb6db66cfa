// The archive behind the entries interface: one ZIP reader, positioned by
// entry index, the extraction engine that writes its entries, and the fixed
// buffers the interface hands out or reads through. Statuses are the
// interface's ZEF_ values.
#ifndef ZEF_EXTRACT_ENTRIES_ARCHIVE_H
#define ZEF_EXTRACT_ENTRIES_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "extract/extractor.h"
#include "zefarchiver/entries.h"
#include "zip/unzip_archive.h"

namespace zef {

class EntriesArchive {
 public:
  // Largest stored name plus its terminator.
  static constexpr size_t kNameBufferSize = 65536;
  // The piece size of WriteTo.
  static constexpr size_t kPieceSize = 65536;

  // Folders extracted through the archive get their mode and time when it
  // is destroyed, with its extractor.
  EntriesArchive();
  EntriesArchive(const EntriesArchive&) = delete;
  EntriesArchive& operator=(const EntriesArchive&) = delete;

  // Before Open: the character set of names without a UTF-8 form; false
  // when the system cannot convert from it.
  bool SetNamesCharset(const std::string& charset) { return archive_.SetNamesCharset(charset); }
  // Quiet: Extract reports no message (and asks nothing on standard
  // input); its status says what happened.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  // io: the file object to read the archive through, owned from here on
  // (a new one when null).
  int Open(const char* path, int* systemError, ZipFileIO* io = nullptr);
  // Opens the archive other has open, for another thread: its own file
  // handle and entry, the directory index shared (see
  // UnzipArchive::OpenBeside), quiet as other is. ZEF_ERR_CANNOT_OPEN when
  // that fails.
  int OpenBeside(const EntriesArchive& other);
  uint64_t EntryCount() const { return entryCount_; }
  uint64_t ClaimedEntryCount() const { return claimedEntryCount_; }
  int InfoAt(uint64_t index, zef_entry_info* info);
  int Locate(const char* name, size_t length, uint64_t* index);

  int OpenEntry(uint64_t index);
  int Read(void* buffer, size_t size, size_t* count);
  int CloseEntry();
  // Reads the whole entry into pieces for write (which may be null).
  int WriteTo(uint64_t index, zef_write_function write, void* context);
  // systemError: errno behind ZEF_ERR_WRITE.
  int Extract(uint64_t index, const zef_extract_options& options, int* systemError);

 private:
  // Makes the entry at index current.
  int MoveTo(uint64_t index);
  // InfoAt, then ZEF_ERR_ENCRYPTED or ZEF_ERR_METHOD for data this library
  // cannot read.
  int ReadableInfoAt(uint64_t index, zef_entry_info* info);
  // Ends the open entry's data: the CRC comparison and the outcome that
  // every later read and the close answer.
  int Finish(int outcome);

  // The one ZIP reader that every call uses.
  UnzipArchive archive_;
  // Writes the entries; the folders it made get their modes when the walk
  // ends (another folder, or the archive's end).
  Extractor extractor_;
  bool quiet_ = false;
  // Set once the standard-input question was answered "A".
  bool replaceAll_ = false;
  // Where the last extraction wrote: while calls keep to it, the extractor
  // keeps the folder of the last file open for the next.
  std::string lastFolder_;
  bool lastJunk_ = false;
  // The umask, read once per archive, for entries without a Unix mode.
  bool creationMaskKnown_ = false;
  uint32_t creationMask_ = 0;
  uint64_t entryCount_ = 0;
  uint64_t claimedEntryCount_ = 0;
  std::unique_ptr<char[]> name_;
  std::string fileName_;
  std::string storedName_;
  // Working copies of InfoAt, kept so that a listing allocates no new ones
  // for each entry.
  std::string entryName_;
  std::string lastComponent_;
  std::unique_ptr<unsigned char[]> piece_;

  bool reading_ = false;   // an entry was opened and not yet closed
  bool finished_ = false;  // its data has ended (or failed) with outcome_
  int outcome_ = ZEF_OK;
};

// The interface's status for a ZIP status or a zlib code of the reader.
int EntriesStatus(ZipStatus zipStatus);
// The same, where an entry's data was refused at its opening for a reason
// the interface has a status of its own for (encryption, the method).
int RefusalStatus(EntryRefusal refusal, ZipStatus zipStatus);

}  // namespace zef

// The handle the interface hands out.
struct zef_archive {
  zef::EntriesArchive archive;
};

#endif
