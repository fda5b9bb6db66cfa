// Reports: a catalog message on the error channel, the one way the library
// tells the host what went wrong.
#ifndef ZEF_REPORTING_REPORT_H
#define ZEF_REPORTING_REPORT_H

#include <cstdint>
#include <string>

#include "reporting/message_emitter.h"

namespace zef {
namespace report_detail {

// The arguments a catalog message takes: text for %s, int for %d. Nothing
// else reaches the emitter's variable argument list.
inline const char* Argument(const char* text) { return text; }
inline const char* Argument(const std::string& text) { return text.c_str(); }
inline int Argument(int number) { return number; }

}  // namespace report_detail

// The message, formatted with its arguments, then a newline.
template <class... Arguments>
void Report(uint32_t messageId, const Arguments&... arguments) {
  GetMessageEmitter().Emit(GetErrorStream(), messageId, report_detail::Argument(arguments)...);
}

// The same without the newline.
template <class... Arguments>
void ReportNoNewline(uint32_t messageId, const Arguments&... arguments) {
  GetMessageEmitter().EmitNoNewline(GetErrorStream(), messageId,
                                    report_detail::Argument(arguments)...);
}

}  // namespace zef

#endif
