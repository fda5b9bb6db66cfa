// The archive writer behind ZEFArchWriter: one ZIP archive written from a
// map of sources.
#ifndef ZEF_CREATE_ZIP_DRIVER_H
#define ZEF_CREATE_ZIP_DRIVER_H

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/file_status.h"
#include "zefarchiver/writer.h"
#include "zip/interface_status.h"
#include "zip/zip_archive.h"

namespace zef {

class ZipDriver : public ZEFArchWriter {
 public:
  static constexpr uint32_t kCopyBufferSize = 16384;
  static constexpr size_t kMaxNameBytes = 255;

  ZipDriver(bool overwrite, uint32_t compressionLevel);
  // An archive still open is abandoned: its file is closed and removed, no
  // central directory is written.
  ~ZipDriver() override;
  ZipDriver(const ZipDriver&) = delete;
  ZipDriver& operator=(const ZipDriver&) = delete;

  int32_t OpenWithSettings(const char* archiveName, bool overwrite,
                           uint32_t compressionLevel) override;
  int32_t Open(const char* archiveName) override;
  int32_t AddFiles(const ZEFEntryMap& entries, ZEFSourceContext& context,
                   bool closeWhenDone) override;
  int32_t Close() override;
  int32_t Create(const char* archiveName, const ZEFEntryMap& entries,
                 ZEFSourceContext& context) override;
  void SetOverwrite(bool overwrite) override { overwrite_ = overwrite; }
  bool GetOverwrite() override { return overwrite_; }
  void SetCompressionLevel(uint32_t level) override { compressionLevel_ = level; }
  uint32_t GetCompressionLevel() override { return compressionLevel_; }
  void SetStoreLinks(bool storeLinks) override { storeLinks_ = storeLinks; }
  bool GetStoreLinks() override { return storeLinks_; }
  void SetPieceHook(PieceHook hook, void* context) override {
    pieceHook_ = hook;
    pieceContext_ = context;
  }
  void SetStoreUtcTimes(bool storeUtcTimes) override { storeUtcTimes_ = storeUtcTimes; }
  bool GetStoreUtcTimes() override { return storeUtcTimes_; }

 private:
  struct SourceOutcome {
    int32_t status = kInterfaceOk;
    bool returnAtOnce = false;  // the build stops without closing the archive
  };
  // Stores the link at sourcePath as a link entry: its target as data.
  SourceOutcome AddLink(const std::string& sourcePath, const std::string& entryName,
                        const std::string& target, const FileStatus& link);
  // The entry's times from a source's last-write time: the local DOS time,
  // and the UTC time when the driver stores those.
  void SetEntryTimes(ZipNewEntryInfo& info, const FileStatus& source) const;
  // Opens entryName in the open archive at the driver's compression level;
  // a failure is reported for sourcePath.
  int32_t OpenEntry(const std::string& entryName, const ZipNewEntryInfo& info,
                    const std::string& sourcePath);
  // Closes the entry open for sourcePath; a failure is reported for it.
  SourceOutcome CloseEntry(const std::string& sourcePath);
  // Builds one source into the open archive.
  SourceOutcome AddOneSource(const std::string& heldSourcePath, const ZEFEntry& entry,
                             ZEFSourceContext& context, uint8_t* buffer);
  // Closes the archive; a complete one then takes the resolved name, an
  // incomplete one (keep false, or a failed close) is removed.
  int32_t CloseArchive(bool keep);
  // Removes the working file of an archive that is not to be kept.
  void DiscardWorkingFile();

  bool overwrite_;
  uint32_t compressionLevel_;
  bool storeLinks_ = false;
  bool storeUtcTimes_ = false;
  PieceHook pieceHook_ = nullptr;
  void* pieceContext_ = nullptr;
  ZipArchive zip_;
  std::string resolvedName_;  // the name after the ".zef" rule, as last opened
  std::string targetName_;    // native name of the file the finished archive replaces
  std::string workingName_;   // native name the archive is written to; "" when none
};

// The archive name a writer opens: cut to 255 bytes, then ".zef" appended
// when the text holds no '.' at all.
std::string ResolveArchiveName(const char* archiveName);

}  // namespace zef

#endif
