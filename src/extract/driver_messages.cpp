/*
 * Reports a failed ZIP operation in two messages; the form with a status writes its
 * InterfaceStatus number straight to the error stream between them.
 */
#include "extract/driver_messages.h"

namespace zef {

void ReportZipFailure(uint32_t operationMessage) {
  Report(UNZIPDRIVER_ERROR);
  Report(operationMessage);
}

void ReportZipFailure(uint32_t operationMessage, ZipStatus status) {
  Report(UNZIPDRIVER_ERROR);
  GetErrorStream() << ' ' << InterfaceStatus(status);
  Report(operationMessage);
}

}  // namespace zef
