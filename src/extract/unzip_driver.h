// The archive reader behind ZEFArchReader: one ZIP reader plus the settings
// that decide where and how its entries are written.
#ifndef ZEF_EXTRACT_UNZIP_DRIVER_H
#define ZEF_EXTRACT_UNZIP_DRIVER_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extract/entry_attributes.h"
#include "extract/target_folder.h"
#include "platform/folder_attributes.h"
#include "platform/held_folder.h"
#include "zefarchiver/reader.h"
#include "zip/interface_status.h"
#include "zip/unzip_archive.h"

namespace zef {

class UnzipDriver : public ZEFArchReader {
 public:
  UnzipDriver(bool overwrite, bool usePaths);
  UnzipDriver(const UnzipDriver&) = delete;
  UnzipDriver& operator=(const UnzipDriver&) = delete;
  // The ZIP reader is not closed here; destroying it closes the file.
  // Folders extracted and not yet finished get their mode and time (when
  // the memory for that is there: a destructor throws nothing).
  ~UnzipDriver() override;

  int32_t OpenWithSettings(const char* archiveName, const char* folder, bool overwrite,
                           bool usePaths) override;
  int32_t Open(const char* archiveName, bool overwrite, bool usePaths) override;
  int32_t OpenWithFolder(const char* archiveName, const char* folder) override;
  int32_t OpenWithStoredSettings(const char* archiveName) override;
  int32_t OpenInFolder(const char* archiveName, const char* folder, bool overwrite,
                       bool usePaths) override;
  int32_t ExtractEntry(const char* entryName, bool closeWhenDone) override;
  int32_t ExtractAll(bool closeWhenDone) override;
  int32_t List(bool closeWhenDone) override;
  int32_t Close() override;
  int32_t ExtractEntries(const char* archiveName, std::vector<std::string>& entryNames) override;
  int32_t ExtractAllTo(const char* archiveName, const char* folder) override;
  int32_t ExtractArchive(const char* archiveName) override;
  int32_t ListArchive(const char* archiveName) override;
  void SetOverwrite(bool overwrite) override { overwrite_ = overwrite; }
  bool GetOverwrite() override { return overwrite_; }
  void SetUsePaths(bool usePaths) override { usePaths_ = usePaths; }
  bool GetUsePaths() override { return usePaths_; }

  // Reads the named entry whole into a zero-terminated buffer from calloc and
  // stores it in *place. 0, 2 for no such entry, ZipStatus::kParamError for no
  // place, or the failing ZIP status; on failure *place keeps its old value.
  int32_t ReadFileToMemory(const char* entryName, void** place, bool closeWhenDone);

  // Writes the current entry to disk (a folder, a file or a link).
  int32_t ExtractCurrentFile();

  // For the entries interface, which positions the ZIP reader itself and
  // extracts one entry at a time through ExtractCurrentFile.
  UnzipArchive& Archive() { return archive_; }
  void SetExtractionFolder(const std::string& folder) { extractionFolder_ = folder; }
  // What happens to an existing target while overwrite is off: asked on
  // standard input (the default), kept, or decided by the host's function
  // (true replaces).
  enum class Existing { Ask, Keep, HostDecides };
  void SetExisting(Existing existing, std::function<bool(const std::string&)> decide = nullptr) {
    existing_ = existing;
    decide_ = std::move(decide);
  }
  // Called with the bytes of the file written so far, after each piece.
  void SetPieceHook(std::function<void(uint64_t)> hook) { pieceHook_ = std::move(hook); }
  // Whether the last ExtractCurrentFile kept an existing file.
  bool LastKept() const { return lastKept_; }
  // The ZIP status of what failed in reading the entry during the last
  // ExtractCurrentFile (kShortData for data that ended before its size),
  // kOk when its data was not at fault; and errno as the failed read left
  // it. A failure is classified where it happens, so that a read error
  // that does not come back is not taken for a write error.
  ZipStatus LastDataFailure() const { return dataFailure_; }
  int LastDataFailureError() const { return dataFailureError_; }
  // Ends a walk: the folder held open for the next entry is let go.
  void EndWalk() {
    FinishFolders();
    ForgetKeptFolder();
  }

 private:
  // Extracts every entry of the open archive and closes it: the walk's
  // status, or the close's when the walk succeeded.
  int32_t ExtractAllThenClose();
  // Makes the named entry current. Without such an entry: reports
  // UNZIPDRIVER_FILE_NOT_FOUND and answers false.
  bool LocateEntry(const char* entryName);
  enum class Answer { Yes, No, All, InputEnded };
  Answer AskOverwrite(const std::string& targetPath);
  // True unless the target exists, overwriting is off and the answer to the
  // question (or the lack of one) keeps the file.
  bool MayWrite(const std::string& targetPath, bool exists);
  // Where the entry's own path begins in a target path.
  size_t RootLength() const;
  // True when the entry would make or enter a folder whose name is the
  // extraction folder's unfinished last part followed by the entry's first
  // component.
  bool LandsBesideTheFolder(const std::string& fullPath) const;
  // Reports the link at place.folders[linkIndex]; the entry's status.
  int32_t RefuseLinkInPath(const TargetPlace& place, size_t linkIndex);
  // ReachFolder through the kept folder: *folder is the kept one when
  // place's folders are those it holds, and a folder reached anew is kept.
  Reach ReachKeptFolder(const TargetPlace& place, bool create, const HeldFolder** folder,
                        size_t* stop);
  // Closes the kept folder; a walk leaves nothing open.
  void ForgetKeptFolder();
  // The umask, read once in a walk (and only for an entry that needs it).
  uint32_t CreationMask();
  // Reaches (and makes) the folders of place, reporting a failure; 0 or
  // the entry's status.
  int32_t ReachTargetFolder(const TargetPlace& place, const HeldFolder** folder);
  // Records a failure of reading the entry, with errno as it is now.
  void NoteDataFailure(ZipStatus status);
  // Reads the open entry's data, a link's target, and closes the entry.
  int32_t ReadLinkTarget(std::string* target);
  // Makes the folders and the link, replacing what has its name, and gives
  // the link the entry's time.
  int32_t WriteLink(const TargetPlace& place, const std::string& linkTarget,
                    const ZipEntryInfo& info);
  // A folder entry's mode and time wait until every entry of the walk is
  // written (ExtractAll's end, the archive's close, the driver's end): a
  // folder without write permission must still take its files, and each
  // file written would move the folder's time.
  void RememberFolder(const TargetPlace& place, const ZipEntryInfo& info);
  // Gives every remembered folder its mode and time, deepest first,
  // reaching each without following a link.
  void FinishFolders();
  // Makes the folders, writes the open entry's data to a pending file,
  // closes the entry (comparing the CRC), gives the file its time and mode
  // and then its name. existing is what the first look found under the
  // name. 0, or the status of the failure.
  int32_t WriteTargetFile(const TargetPlace& place, const ZipEntryInfo& info, char* readBuffer,
                          NodeType existing);
  // Reaches the folder (*folder) and makes the pending file in it.
  int32_t StartTargetFile(const TargetPlace& place, NodeType existing, const HeldFolder** folder,
                          PendingFile& pending);
  // Copies the open entry's data to out, flushed.
  int32_t CopyEntryData(const ZipEntryInfo& info, char* readBuffer, std::FILE* out);
  // Time, mode, then the name, replacing what had it.
  int32_t FinishTargetFile(const HeldFolder& folder, const TargetPlace& place,
                           const ZipEntryInfo& info, PendingFile& pending);
  // The file could not be made or take the name: reported (errno kept).
  int32_t ReportNotReplaced(const HeldFolder& folder, const TargetPlace& place);

  bool overwrite_;
  bool usePaths_;
  std::string extractionFolder_;
  UnzipArchive archive_;
  // Set once standard input has no answer left: no more questions are asked
  // and every existing target is kept.
  bool inputEnded_ = false;
  // The folders of the last file and the output files' buffer, kept while
  // a walk lasts.
  FolderChain chain_;
  std::unique_ptr<char[]> outputBuffer_;
  Existing existing_ = Existing::Ask;
  std::function<bool(const std::string&)> decide_;
  std::function<void(uint64_t)> pieceHook_;
  bool lastKept_ = false;
  ZipStatus dataFailure_ = ZipStatus::kOk;
  int dataFailureError_ = 0;
  bool creationMaskKnown_ = false;
  uint32_t creationMask_ = 0;
  // Kept small (one path for each folder entry of the walk), and taken
  // apart again when the folder is finished.
  struct PendingFolder {
    std::string path;  // as SplitTarget takes it, with rootLength
    size_t rootLength = 0;
    size_t depth = 0;  // folders in the path, the folder itself included
    ExtractedAttributes attributes;
    bool hasTime = false;
    UtcMoment time;
  };
  std::vector<PendingFolder> pendingFolders_;
};

}  // namespace zef

#endif
