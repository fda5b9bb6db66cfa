// The one extraction engine: writes the current entry of an open archive
// to disk (a folder, a file with its data, time and permission bits, or a
// symbolic link that stays inside the extraction folder; never through a
// link below that folder) and answers what came of it. Both reader
// interfaces extract through it: UnzipDriver (ZEFArchReader) and
// EntriesArchive (zef_entry_extract, and so zef_extract_entries and
// zef extract).
#ifndef ZEF_EXTRACT_EXTRACTOR_H
#define ZEF_EXTRACT_EXTRACTOR_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extract/entry_attributes.h"
#include "extract/extraction_outcome.h"
#include "extract/extraction_reporter.h"
#include "extract/target_folder.h"
#include "platform/folder_attributes.h"
#include "platform/held_folder.h"
#include "zip/unzip_archive.h"

namespace zef {

struct ExtractionSettings {
  // A plain prefix of every target path: a folder when it ends with a
  // separator, else its last part begins the entry's first component.
  std::string folder;
  // Off: the file lands in the current folder under its last name part,
  // and folder entries make nothing.
  bool usePaths = true;
  // What happens to an existing file: replaced, kept, asked through the
  // reporter (standard input), or decided by the host's function (true
  // replaces).
  enum class Existing { kReplace, kKeep, kAsk, kHostDecides };
  Existing existing = Existing::kReplace;
  std::function<bool(const std::string&)> decide;
  // Called with the bytes of the file written so far, after each piece.
  std::function<void(uint64_t)> progress;
  // A name with a zero byte is refused (else it is used up to that byte,
  // as a C string would be).
  bool refuseZeroByteNames = false;
};

class Extractor {
 public:
  Extractor() = default;
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;
  // Folders extracted and not yet finished get their mode and time (when
  // the memory for that is there: a destructor throws nothing).
  ~Extractor();

  // Extracts the archive's current entry, reports the outcome through
  // reporter, and answers it.
  ExtractionOutcome Extract(UnzipArchive& archive, const ExtractionSettings& settings,
                            ExtractionReporter& reporter);

  // Ends a walk: the remembered folders get their modes and times, and the
  // folders held open for the next entry are let go.
  void EndWalk() {
    FinishFolders();
    ForgetKeptFolder();
  }
  // Gives every remembered folder its mode and time, deepest first,
  // reaching each without following a link.
  void FinishFolders();
  // Closes the kept folders and drops the walk's buffers; a walk leaves
  // nothing open.
  void ForgetKeptFolder();

 private:
  // Entry data is streamed through one fixed buffer of this size. 8192
  // bytes is the piece size extraction has always used; a 32 KiB buffer
  // measured no faster.
  static constexpr size_t kReadBufferSize = 8192;

  // One extraction's inputs, set for the length of Extract.
  struct Run {
    UnzipArchive* archive = nullptr;
    const ExtractionSettings* settings = nullptr;
    ExtractionReporter* reporter = nullptr;
    bool replace = false;  // existing files are replaced
    char* readBuffer = nullptr;
    ExtractionOutcome outcome;
  };

  void ExtractEntry(Run& run);
  // Writes a folder entry's folders; a folder that cannot be made is no
  // failure of its own (the entries inside it report).
  void MakeFolderEntry(Run& run, const std::string& fullPath, const ZipEntryInfo& info);
  // True unless the target exists, replacing is off and the answer to the
  // question (or the lack of one) keeps the file.
  bool MayWrite(Run& run, const std::string& targetPath, bool exists);
  // Where the entry's own path begins in a target path.
  size_t RootLength(const ExtractionSettings& settings) const;
  // True when the entry would make or enter a folder whose name is the
  // extraction folder's unfinished last part followed by the entry's first
  // component.
  bool LandsBesideTheFolder(const ExtractionSettings& settings, const std::string& fullPath) const;
  // The failures, with errno as it is now.
  void Fail(Run& run, ExtractionResult result, const std::string& path);
  void FailData(Run& run, ZipStatus status, DataStep step);
  void RefuseLinkInPath(Run& run, const TargetPlace& place, size_t linkIndex);
  // ReachFolder through the kept folder: *folder is the kept one when
  // place's folders are those it holds, and a folder reached anew is kept.
  Reach ReachKeptFolder(const TargetPlace& place, bool create, const HeldFolder** folder,
                        size_t* stop);
  // The umask, read once in a walk (and only for an entry that needs it).
  uint32_t CreationMask();
  // Reaches (and makes) the folders of place; false on a failure.
  bool ReachTargetFolder(Run& run, const TargetPlace& place, const HeldFolder** folder);
  // Reads the open entry's data, a link's target, and closes the entry.
  bool ReadLinkTarget(Run& run, std::string* target);
  // Makes the folders and the link, replacing what has its name, and gives
  // the link the entry's time.
  void WriteLink(Run& run, const TargetPlace& place, const std::string& linkTarget,
                 const ZipEntryInfo& info);
  // A folder entry's mode and time wait until every entry of the walk is
  // written (the walk's end, the archive's close, the extractor's end): a
  // folder without write permission must still take its files, and each
  // file written would move the folder's time.
  void RememberFolder(const TargetPlace& place, const ZipEntryInfo& info);
  // Makes the folders, writes the open entry's data to a pending file,
  // closes the entry (comparing the CRC), gives the file its time and mode
  // and then its name. existing is what the first look found under the
  // name.
  void WriteTargetFile(Run& run, const TargetPlace& place, const ZipEntryInfo& info,
                       NodeType existing);
  // Reaches the folder (*folder) and makes the pending file in it.
  bool StartTargetFile(Run& run, const TargetPlace& place, NodeType existing,
                       const HeldFolder** folder, PendingFile& pending);
  // Copies the open entry's data to out, flushed.
  bool CopyEntryData(Run& run, const ZipEntryInfo& info, std::FILE* out);
  // Time, mode, then the name, replacing what had it.
  void FinishTargetFile(Run& run, const HeldFolder& folder, const TargetPlace& place,
                        const ZipEntryInfo& info, PendingFile& pending);
  // The file could not be made or take the name (errno says why).
  void FailNotReplaced(Run& run, const HeldFolder& folder, const TargetPlace& place);

  // Set once standard input has no answer left: no more questions are asked
  // and every existing target is kept.
  bool inputEnded_ = false;
  // The folders of the last file and the output files' buffer, kept while a walk lasts.
  FolderChain chain_;
  std::unique_ptr<char[]> outputBuffer_;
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
