// The ZIP reader: end-record search, central-directory walk, entry lookup
// and inflate with CRC check. Prints nothing; every result is a status.
#ifndef ZEF_ZIP_UNZIP_ARCHIVE_H
#define ZEF_ZIP_UNZIP_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_conversion.h"
#include "zip/directory_index.h"
#include "zip/zip_file_io.h"
#include "zip/zip_headers.h"
#include "zip/zip_records.h"
#include "zip/zip_status.h"

namespace zef {

// The name buffer the reader interface's single-entry read hands to
// GetCurrentFileInfo; the walks take whole names instead.
constexpr size_t kDriverNameBufferSize = 256;

class UnzipArchive {
 public:
  UnzipArchive();
  UnzipArchive(const UnzipArchive&) = delete;
  UnzipArchive& operator=(const UnzipArchive&) = delete;
  ~UnzipArchive();

  // Whether an end record at the file's first byte (an archive of no
  // entries and no leading data) opens. The drivers' interface refuses it,
  // as it always has; the entries interface opens it as an empty archive.
  enum class RecordAtStart { kRefused, kAccepted };

  // Takes ownership of io (a new ZipFileIO when null). An archive whose
  // entries share bytes with each other or with the central directory is
  // refused (OverlapRefused tells it from one that is no ZIP archive).
  bool Open(const char* path, ZipFileIO* io = nullptr,
            RecordAtStart atStart = RecordAtStart::kRefused);
  // Opens the archive other has open, to be read on another thread: a file
  // handle, a position and a current entry of its own, and the directory
  // other read at its open, shared rather than read again (other may
  // close first). False when other is not open or no second handle or
  // names converter can be had.
  bool OpenBeside(const UnzipArchive& other);
  // True when the last Open refused the archive because its entries'
  // local headers and data overlap each other or the directory.
  bool OverlapRefused() const { return overlapRefused_; }
  // Why the last OpenCurrentFile answered kBadArchive.
  EntryRefusal LastEntryRefusal() const { return entryRefusal_; }
  bool IsOpen() const { return open_; }
  ZipStatus GetGlobalInfo(ZipGlobalInfo* info);
  ZipStatus GoToFirstFile();
  ZipStatus GoToNextFile();
  // Every output is optional. A name shorter than its buffer is terminated;
  // name is the name in the process's code page, storedName the bytes the
  // central record holds, before any conversion (from the same read).
  ZipStatus GetCurrentFileInfo(ZipEntryInfo* info, char* name, uint32_t nameBufferSize, void* extra,
                               uint32_t extraBufferSize, char* comment, uint32_t commentBufferSize,
                               std::string* storedName = nullptr);
  // The same with the whole name, however long (up to the format's 65,535
  // bytes).
  ZipStatus GetCurrentFileInfo(ZipEntryInfo* info, std::string* name);
  // A zero-terminated name.
  ZipStatus LocateFile(const char* name);
  // A name of any length, zero bytes included: an entry stored with
  // exactly these bytes, else the first equal up to ASCII case.
  ZipStatus LocateFile(const char* name, size_t length);
  ZipStatus OpenCurrentFile();
  // Places up to length bytes in buffer and their number in count (0 at the
  // end of the data); on a failure count holds the bytes placed before it.
  ZipStatus ReadCurrentFile(void* buffer, uint32_t length, uint32_t* count);
  // Ends reading the entry. After all its data was delivered: kDataError
  // when the data goes on past its declared size (a deflate stream that
  // does not end there within the entry's compressed bytes, stored data
  // with bytes left over), kCrcError on a CRC mismatch. An entry closed
  // before its end is not checked.
  ZipStatus CloseCurrentFile();
  ZipStatus Close();

  // Uncompressed bytes of the open entry not yet delivered (0 when no entry
  // is open). Non-zero after ReadCurrentFile answered 0 means the entry's
  // data ended before its recorded size.
  uint64_t CurrentFileRemaining() const;
  // The most uncompressed bytes the open entry's data can give (0 when no
  // entry is open): its compressed bytes that lie in the file, for deflate
  // at most 1032 times over. A declared size beyond it cannot be read whole,
  // so nothing need be set aside for it.
  uint64_t CurrentFileDataLimit() const;
  // Names that carry no UTF-8 form are in this character set (a name the
  // system's converter knows, such as "CP932"), and are converted to the
  // process's; "" takes them as stored. False when the system knows no such
  // conversion. Takes effect at once (an open archive's directory is read again).
  bool SetNamesCharset(const std::string& charset);
  // Number of the current entry, from 0.
  uint64_t CurrentIndex() const { return currentIndex_; }
  // Makes the entry at index current: straight from the directory index
  // for every entry a walk reaches; the status a walk would meet for one
  // beyond a record that cannot be read.
  ZipStatus GoToIndex(uint64_t index);

 private:
  struct ReadState;

  // name is the name as the process sees it (see EntryNameInCodePage);
  // storedName the bytes the record holds.
  ZipStatus ReadCentralRecord(ZipEntryInfo* info, uint64_t* localHeaderOffset, std::string* name,
                              void* extra, uint32_t extraBufferSize, char* comment,
                              uint32_t commentBufferSize, std::string* storedName = nullptr);
  // To the first record, or the one after the current, with its name when
  // asked for.
  ZipStatus MoveTo(bool first, std::string* name);
  // The numbers of the record at recordOffset, ZIP64 values applied; its
  // name and extra field are left in the variable part (numbersOnly: only
  // when the numbers need its ZIP64 block).
  ZipStatus ReadRecordAt(uint64_t recordOffset, CentralRecord* central, bool numbersOnly = false);
  // One pass over the directory at open: every record a walk can reach into
  // the index (the first one that cannot be read ends every walk, and the
  // pass too), then where each entry lies. False when two of them share
  // bytes or one reaches into the directory. Keeps the entries' starts,
  // sorted, for CheckLocalHeader.
  bool IndexDirectory();
  // The current entry from the index.
  void InfoFromIndex(size_t index, ZipEntryInfo* info, std::string* name, void* extra,
                     uint32_t extraBufferSize, std::string* storedName) const;
  ZipStatus CheckLocalHeader(uint64_t* dataOffset);
  // The buffer for a record's name and extra field, made on first use;
  // false when it cannot be made or is smaller than size.
  bool EnsureVariablePart(uint32_t size);

  // A record's name and extra field; or a central name followed by the
  // local header and its name, which must be the same.
  static constexpr uint32_t kVariablePartSize = 2 * 0xFFFF + LocalHeader::kSize;

  bool open_ = false;
  bool overlapRefused_ = false;
  EntryRefusal entryRefusal_ = EntryRefusal::kNone;
  std::unique_ptr<ZipFileIO> io_;
  ZipGlobalInfo globalInfo_;
  uint64_t fileSize_ = 0;
  uint64_t bytesBeforeArchive_ = 0;
  uint64_t currentIndex_ = 0;
  uint64_t currentRecordOffset_ = 0;
  bool currentValid_ = false;
  uint64_t endRecordPos_ = 0;
  uint64_t centralDirSize_ = 0;
  uint64_t centralDirOffset_ = 0;
  ZipEntryInfo currentInfo_;
  uint64_t currentLocalHeaderOffset_ = 0;
  std::unique_ptr<unsigned char[]> variablePart_;
  // The name GetCurrentFileInfo copies out, kept: a listing allocates no
  // new one for each entry.
  std::string nameCopy_;
  // What Open read of the directory. Never changed once made (a new one
  // replaces it), so that archives opened beside this one read it from
  // other threads without a lock.
  struct Directory {
    DirectoryIndex index;
    // The local header offsets of the entries, in ascending order: where
    // the data of an entry must end at the latest.
    std::vector<uint64_t> entryStarts;
  };
  const DirectoryIndex& Index() const { return directory_->index; }
  std::shared_ptr<const Directory> directory_;
  std::unique_ptr<ReadState> readState_;
  std::unique_ptr<ReadState> spareState_;          // the last entry's, for the next one
  std::unique_ptr<TextConverter> namesConverter_;  // set by SetNamesCharset
  std::string namesCharset_;                       // its source character set
};

}  // namespace zef

#endif
