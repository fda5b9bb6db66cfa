#include "extract/driver_messages.h"

#include "reporting/message_emitter.h"

namespace zef {

void Report(uint32_t messageId) { GetMessageEmitter().Emit(GetErrorStream(), messageId); }

void Report(uint32_t messageId, const std::string& text) {
  GetMessageEmitter().Emit(GetErrorStream(), messageId, text.c_str());
}

void ReportZipFailure(uint32_t operationMessage) {
  Report(UNZIPDRIVER_ERROR);
  Report(operationMessage);
}

void ReportZipFailure(uint32_t operationMessage, int32_t status) {
  Report(UNZIPDRIVER_ERROR);
  GetErrorStream() << ' ' << status;
  Report(operationMessage);
}

}  // namespace zef
