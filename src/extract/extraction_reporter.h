// How an extraction speaks to the one who asked for it: the answer to
// "replace the existing file?" when the policy asks on standard input, and
// the outcome of each entry once it is known.
#ifndef ZEF_EXTRACT_EXTRACTION_REPORTER_H
#define ZEF_EXTRACT_EXTRACTION_REPORTER_H

#include <string>

#include "extract/extraction_outcome.h"

namespace zef {

enum class ReplaceAnswer { kYes, kNo, kAll, kInputEnded };

class ExtractionReporter {
 public:
  virtual ~ExtractionReporter() = default;
  // Asked while the entry is extracted, before anything is made for it.
  virtual ReplaceAnswer AskToReplace(const std::string& targetPath) = 0;
  // Called once per entry, when the extraction of it has ended.
  virtual void Report(const ExtractionOutcome& outcome) = 0;
};

// Says nothing. With nobody asked, an existing file is kept.
class SilentReporter : public ExtractionReporter {
 public:
  ReplaceAnswer AskToReplace(const std::string&) override { return ReplaceAnswer::kNo; }
  void Report(const ExtractionOutcome&) override {}
};

}  // namespace zef

#endif
