// The calling thread's own streams in place of the process-wide channels
// (for ChannelCapture).
#ifndef ZEF_REPORTING_CHANNEL_STREAMS_H
#define ZEF_REPORTING_CHANNEL_STREAMS_H

#include <ostream>

namespace zef {

// Null streams: the process-wide channels again.
void SetThreadChannels(std::ostream* error, std::ostream* output);

}  // namespace zef

#endif
