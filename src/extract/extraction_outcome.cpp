/*
 * Folds an extraction outcome into the single status number the reader interface answers with,
 * dropping the path, errno and step.
 */
#include "extract/extraction_outcome.h"

#include "zip/interface_status.h"

namespace zef {

int32_t ReaderStatus(const ExtractionOutcome& outcome) {
  switch (outcome.result) {
    case ExtractionResult::kWritten:
    case ExtractionResult::kKept:
      return kInterfaceOk;
    case ExtractionResult::kDataFailure:
      // Data that stops short is a damaged archive to this interface.
      return InterfaceStatus(outcome.endedEarly ? ZipStatus::kBadArchive : outcome.zipStatus);
    // Fail leaves zipStatus at kOk for this result, so converting that field would hide the
    // failure.
    case ExtractionResult::kNoMemory:
      return InterfaceStatus(ZipStatus::kInternalError);
    case ExtractionResult::kCannotWrite:
    case ExtractionResult::kCannotSetPermissions:
      return UNZIPDRIVER_WRITE_FAILED;
    case ExtractionResult::kNameRefused:
    case ExtractionResult::kLinkTargetRefused:
    case ExtractionResult::kLinkInPath:
    case ExtractionResult::kCannotMakeFolder:
    case ExtractionResult::kCannotReplace:
    case ExtractionResult::kCannotMakeLink:
      break;
  }
  // Reached only by results that break above, such as kLinkInPath; zipStatus plays no part.
  return UNZIPDRIVER_CANNOT_OPEN_TARGET;
}

}  // namespace zef
