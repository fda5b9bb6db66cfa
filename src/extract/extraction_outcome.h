// What extracting one entry came to: one result with the detail the
// interfaces above need to answer it (their status numbers, their
// messages). The extraction itself prints nothing; a reporter turns the
// outcome into words.
#ifndef ZEF_EXTRACT_EXTRACTION_OUTCOME_H
#define ZEF_EXTRACT_EXTRACTION_OUTCOME_H

#include <cstdint>
#include <string>

#include "zip/zip_status.h"

namespace zef {

enum class ExtractionResult {
  kWritten,            // made (or nothing to make: a folder entry with junked paths)
  kKept,               // an existing file or link stayed as it was
  kNameRefused,        // the name leads out, is empty, or the system would misread it
  kLinkTargetRefused,  // a link whose target leads out, is empty or too long
  kLinkInPath,         // a link (or no folder) where a folder of the path should be
  kDataFailure,        // the archive's data or records were at fault
  kCannotMakeFolder,   // a folder of the path could not be made or opened
  kCannotWrite,        // writing the file's data failed
  kCannotSetPermissions,
  kCannotReplace,  // the new file could not be made or take the name
  kCannotMakeLink,
  kNoMemory,
};

// The container operation behind a kDataFailure.
enum class DataStep { kNone, kEntryInfo, kOpen, kRead, kClose };

struct ExtractionOutcome {
  ExtractionResult result = ExtractionResult::kWritten;
  // kDataFailure: what the container answered, and where. endedEarly: the
  // data gave no more bytes before its recorded size.
  ZipStatus zipStatus = ZipStatus::kOk;
  DataStep step = DataStep::kNone;
  EntryRefusal refusal = EntryRefusal::kNone;  // kOpen: which refusal it was
  bool endedEarly = false;
  // The entry is a link: its data is its target.
  bool link = false;
  // errno as the failed operation left it (0 when none is known), and the
  // system's own code for it (the same number on Linux).
  int systemError = 0;
  uint32_t systemCode = 0;
  // The name or path the failure concerns: the entry's name (refused
  // names, data that cannot be opened), the target, or the folder.
  std::string path;
  std::string linkTarget;        // kCannotMakeLink
  bool accessDenied = false;     // kCannotReplace: a read-only mark stayed
  bool existingPresent = false;  // kCannotReplace: something still has the name
  // The overwrite question was answered "A": every later existing file of
  // the walk is replaced without asking.
  bool answeredAll = false;

  bool Succeeded() const {
    return result == ExtractionResult::kWritten || result == ExtractionResult::kKept;
  }
};

// The reader interface's status for an outcome (0, a container status,
// UNZIPDRIVER_CANNOT_OPEN_TARGET or UNZIPDRIVER_WRITE_FAILED).
int32_t ReaderStatus(const ExtractionOutcome& outcome);

}  // namespace zef

#endif
