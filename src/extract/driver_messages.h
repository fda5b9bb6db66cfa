// The extraction driver's reports of a failed ZIP operation; every other
// report is a plain Report.
#ifndef ZEF_EXTRACT_DRIVER_MESSAGES_H
#define ZEF_EXTRACT_DRIVER_MESSAGES_H

#include <cstdint>

#include "reporting/report.h"
#include "zip/interface_status.h"

namespace zef {

// UNZIPDRIVER_ERROR, then the message that names the failed ZIP operation.
void ReportZipFailure(uint32_t operationMessage);
// The same with " status" written between the two, so that the number
// reaches the handler at the front of the second message.
void ReportZipFailure(uint32_t operationMessage, ZipStatus status);

}  // namespace zef

#endif
