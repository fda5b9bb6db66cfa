// The reader interface's way of speaking: catalog messages on the error
// channel for each failure, and the overwrite question on standard input.
#ifndef ZEF_EXTRACT_CATALOG_REPORTER_H
#define ZEF_EXTRACT_CATALOG_REPORTER_H

#include <string>

#include "extract/extraction_reporter.h"

namespace zef {

class CatalogReporter : public ExtractionReporter {
 public:
  // What the entries interface answers with a status alone: a refused
  // name, a refused link target, and a link whose data (its target)
  // cannot be read.
  enum class Refusals { kReported, kUnreported };
  explicit CatalogReporter(Refusals refusals = Refusals::kReported) : refusals_(refusals) {}

  ReplaceAnswer AskToReplace(const std::string& targetPath) override;
  void Report(const ExtractionOutcome& outcome) override;

 private:
  bool IsUnreportedRefusal(const ExtractionOutcome& outcome) const;
  void ReportDataFailure(const ExtractionOutcome& outcome);
  void ReportFolderNotMade(const ExtractionOutcome& outcome);

  Refusals refusals_;
};

}  // namespace zef

#endif
