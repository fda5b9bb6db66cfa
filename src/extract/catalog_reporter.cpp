/*
 * Turns the outcome of an extraction into catalog messages and puts the overwrite question to
 * whoever answers on standard input. An outcome enters through Report, which first drops the
 * refusals that the chosen mode leaves to a status, then picks messages by result and hands data
 * failures and folder failures to helpers of their own. The only state is that mode, fixed at
 * construction, so the calls need no particular order.
 */
#include "extract/catalog_reporter.h"

#include <cerrno>
#include <cstdio>
#include <ostream>

#include "extract/driver_messages.h"
#include "platform/ascii_case.h"
#include "platform/pv_error.h"
#include "reporting/report.h"

namespace zef {

ReplaceAnswer CatalogReporter::AskToReplace(const std::string& targetPath) {
  // The question is printed again after an answer other than Y, N or A in either case; end of
  // input or a read error is the only other way out.
  for (;;) {
    zef::Report(UNZIPDRIVER_FILE_EXISTS, targetPath);
    // Holds one character and the terminator that %1s adds. %1s skips white space, so an empty
    // line just waits for more, and a longer word is used up letter by letter: "xy" repeats the
    // question for the x, then the y counts as yes.
    char answer[2] = {};
    if (std::scanf("%1s", answer) != 1) return ReplaceAnswer::kInputEnded;
    const char c = ToUpperAscii(answer[0]);
    if (c == 'Y') return ReplaceAnswer::kYes;
    if (c == 'N') return ReplaceAnswer::kNo;
    if (c == 'A') return ReplaceAnswer::kAll;
  }
}

bool CatalogReporter::IsUnreportedRefusal(const ExtractionOutcome& outcome) const {
  if (refusals_ == Refusals::kReported) return false;
  return outcome.result == ExtractionResult::kNameRefused ||
         outcome.result == ExtractionResult::kLinkTargetRefused ||
         (outcome.result == ExtractionResult::kDataFailure && outcome.link &&
          outcome.step != DataStep::kEntryInfo);
}

void CatalogReporter::ReportDataFailure(const ExtractionOutcome& outcome) {
  switch (outcome.step) {
    case DataStep::kEntryInfo:
      ReportZipFailure(UNZIPDRIVER_ZIPFILE_GETCURRENTFILEINFO, outcome.zipStatus);
      break;
    case DataStep::kOpen:
      ReportZipFailure(UNZIPDRIVER_ZIPFILE_OPENCURRENTFILE);
      zef::Report(UNZIPDRIVER_ERROR_OPENING_FILE, outcome.path);
      break;
    case DataStep::kRead:
      ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_UNZREADCURRENTFILE);
      break;
    case DataStep::kClose:
      ReportZipFailure(UNZIPDRIVER_ZIPFILE_IN_CLOSECURRENTFILE);
      break;
    case DataStep::kNone:
      break;
  }
}

void CatalogReporter::ReportFolderNotMade(const ExtractionOutcome& outcome) {
  zef::Report(UNZIPDRIVER_ERROR_CREATING_EXTRACTION_DIR);
  // Zero means no system reason was recorded, so the system text and the code line are left out.
  if (outcome.systemError != 0) {
    const std::string systemText = pvGetWinErrorMessage(outcome.systemCode);
    ReportNoNewline(ZEFARCHIVER_ERROR_SYSTEM_ERROR_TEXT, systemText.c_str());
    // The message before was written without a newline, so the first endl ends its line.
    GetOutputStream() << std::endl << "Code: " << outcome.systemCode << std::endl;
  }
  zef::Report(UNZIPDRIVER_ERROR_OPENING_FILE, outcome.path);
}

void CatalogReporter::Report(const ExtractionOutcome& outcome) {
  if (IsUnreportedRefusal(outcome)) return;
  // The errno a caller may read after the call is the failure's.
  const int reason = errno;
  switch (outcome.result) {
    case ExtractionResult::kWritten:
    case ExtractionResult::kKept:
      break;
    case ExtractionResult::kDataFailure:
      ReportDataFailure(outcome);
      break;
    case ExtractionResult::kNoMemory:
      zef::Report(UNZIPDRIVER_MEMORY_ERROR);
      break;
    case ExtractionResult::kNameRefused:
    case ExtractionResult::kLinkTargetRefused:
    case ExtractionResult::kLinkInPath:
      zef::Report(UNZIPDRIVER_ERROR_OPENING_FILE, outcome.path);
      break;
    case ExtractionResult::kCannotMakeFolder:
      ReportFolderNotMade(outcome);
      break;
    case ExtractionResult::kCannotWrite:
      zef::Report(UNZIPDRIVER_ERROR_WRITING_EXTRACTED_FILE);
      break;
    case ExtractionResult::kCannotSetPermissions:
      zef::Report(UNZIPDRIVER_ERROR_SETTING_PERMISSIONS, outcome.path);
      break;
    case ExtractionResult::kCannotReplace:
      // Up to three messages follow one another here, the specific reasons first; the last one is
      // given whatever the reason.
      if (outcome.accessDenied) zef::Report(UNZIPDRIVER_WRITE_ACCESS_DENIED, outcome.path);
      if (outcome.existingPresent) zef::Report(UNZIPDRIVER_REMOVE_FAILED, outcome.path);
      zef::Report(UNZIPDRIVER_ERROR_OPENING_FILE, outcome.path);
      break;
    case ExtractionResult::kCannotMakeLink:
      zef::Report(UNZIPDRIVER_ERROR_CANNOT_CREATE_SYMLINK, outcome.path.c_str(),
                  outcome.linkTarget.c_str());
      break;
  }
  errno = reason;
}

}  // namespace zef
