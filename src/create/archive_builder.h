// The archive builder behind the C writer: entries added one by one to an
// archive that goes to a working file (named only when it is complete) or
// to a stream. It prints nothing; every result is an entries-interface
// status (ZEF_OK, ZEF_ERR_...).
//
// Data is cut into blocks (block_deflate.h) compressed on the pipeline's
// worker threads, or on the caller's thread for one thread, and written in
// the order given: the archive's bytes are the same for every thread count.
// Reading sources and writing the archive stay on the caller's thread.
#ifndef ZEF_CREATE_ARCHIVE_BUILDER_H
#define ZEF_CREATE_ARCHIVE_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>

#include "zefarchiver/writer_c.h"
#include "zip/block_pipeline.h"
#include "zip/stream_file_io.h"
#include "zip/zip_archive.h"

namespace zef {

struct FileStatus;

class ArchiveBuilder {
 public:
  explicit ArchiveBuilder(const zef_writer_options& options);
  // A builder not closed leaves nothing of its archive.
  ~ArchiveBuilder();
  ArchiveBuilder(const ArchiveBuilder&) = delete;
  ArchiveBuilder& operator=(const ArchiveBuilder&) = delete;

  // options() levels are checked by the caller.
  int OpenPath(const char* path, int* systemError);
  int OpenStream(zef_write_function write, void* context);

  int AddFile(const char* sourcePath, const char* name, const zef_entry_settings& settings);
  int AddBytes(const char* name, const void* data, size_t size, const zef_entry_settings& settings);
  int AddFolder(const char* name, const zef_entry_settings& settings);
  int AddLink(const char* name, const char* target, const zef_entry_settings& settings);

  int Close();
  void Abort();

  // With options().report_messages: tells a failed call's status on the
  // error channel (subject: the source, or the entry's name), or a failed
  // open of path. Refusals are the host's to tell.
  void TellFailure(int status, const char* subject);
  void TellOpenFailure(int status, const char* path) const;

  // The first entry, in the order given, whose data could not be made or
  // written; empty while none failed.
  const std::string& FailedName() const { return failedName_; }

 private:
  // What an entry is made of besides its data.
  struct EntryMeta {
    std::string name;
    uint32_t mode = 0;  // type and permission bits
    bool hasTime = false;
    int64_t utcTime = 0;
    std::tm localFields{};  // of utcTime, or the source's own
    uint64_t expectedSize = 0;
    int level = 6;
    uint32_t dosAttributes = 0;  // a source's MS-DOS byte, where the system has one
  };

  // The entry's name as stored, or a refusal: ZEF_ERR_NAME, ZEF_ERR_NAME_TAKEN.
  int CheckName(const char* name, bool folder, std::string* stored) const;
  void ApplySettings(const zef_entry_settings& settings, uint32_t defaultPermissions,
                     EntryMeta* meta) const;
  int StartPipeline();
  // An entry's blocks: BeginEntry, TakeData for its data, EndEntry.
  int BeginEntry(const EntryMeta& meta);
  // The checks and settings of an entry the host makes up (bytes, a
  // folder, a link): its name refused or taken, its mode and time.
  int StartMadeUpEntry(const char* name, uint32_t type, uint32_t defaultPermissions,
                       const zef_entry_settings& settings, EntryMeta* meta);
  // An entry whose data is all in memory (bytes, a link's target).
  int AddEntryOfData(EntryMeta& meta, const void* data, size_t size);
  int TakeData(const EntryMeta& meta, const void* data, size_t size, uint64_t* done);
  int EndEntry();
  int NewBlock(bool first);
  int SubmitBlock(bool last);
  // Writes the compressed blocks at the front of the pipeline: all of them
  // (wait) or those ready now.
  int Drain(bool wait);
  int WriteBlock(const DataBlock& block);
  int CopyFile(const std::string& nativePath, const FileStatus& status, EntryMeta& meta);
  // A failure inside an entry's data: the archive cannot be finished. The
  // first failing entry in order is the one named.
  int Spoil(const std::string& name, int status);
  // A failure of the entry being added, once every earlier one is written:
  // an earlier failure comes first.
  int SpoilCurrent(const std::string& name, int status);
  int StatusOfWriteFailure();
  // The system's error number behind a failure, handed to the host.
  void SetSystemError(int error);
  void TellClosingFailure(int error) const;
  static int ForwardWrite(void* context, const void* data, size_t size);
  // The stream's sink for a device or a pipe under the name.
  static int WriteToDevice(void* context, const void* data, size_t size);
  // Closes the device; false when the close failed.
  bool CloseDevice();
  void DiscardWorkingFile();

  zef_writer_options options_;
  ZipArchive zip_;
  StreamFileIO* stream_ = nullptr;  // owned by zip_ while it is open
  zef_write_function hostWrite_ = nullptr;
  void* hostContext_ = nullptr;
  bool sinkStopped_ = false;
  std::string workingName_;  // native; empty for a stream
  std::string targetName_;
  bool inPlace_ = false;  // a device or a pipe written directly
  intptr_t device_ = -1;  // that device or pipe, open (a NativeFile)
  int deviceError_ = 0;
  bool rewritten_ = false;  // the file under the name written where it is
  std::string givenName_;   // the archive's path as the host gave it, for messages
  int lastSystemError_ = 0;
  bool archiveWriteFailed_ = false;  // told: the close that cannot happen is told too
  int archiveWriteError_ = 0;
  bool incomplete_ = false;
  std::unordered_set<std::string> names_;
  std::unique_ptr<unsigned char[]> buffer_;
  BlockPipeline pipeline_;
  std::deque<EntryMeta> pending_;    // entries with blocks in the pipeline, oldest first
  DataBlock* block_ = nullptr;       // being filled
  std::unique_ptr<uint8_t[]> tail_;  // the end of the block before, the next one's dictionary
  uint32_t tailSize_ = 0;
  std::string failedName_;
};

}  // namespace zef

#endif
