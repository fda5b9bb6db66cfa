// The exported handler setters.
#include "zefarchiver/handlers.h"

#include "hxpv/hx_messages.h"
#include "reporting/channels.h"

namespace {

// The result goes back unchanged, since puts_fn_device takes -1 as a failed write.
int PutToConsole(const char* text) { return zef::hxPuts(text); }

}  // namespace

void set_zefarchiver_error_handler(const boost::function1<int, const char*>& handler) {
  zef::SetErrorHandler(handler);
}

void set_zefarchiver_output_handler(const boost::function1<int, const char*>& handler) {
  zef::SetOutputHandler(handler);
}

// Replaces the handlers of both channels, so output and errors end in the same console function.
extern "C" void zefUseOrvaneOutputFcns() {
  zef::SetOutputHandler(&PutToConsole);
  zef::SetErrorHandler(&PutToConsole);
}
