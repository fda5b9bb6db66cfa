// Installing the handlers of the two process-wide channels.
#ifndef ZEF_REPORTING_CHANNELS_H
#define ZEF_REPORTING_CHANNELS_H

#include <boost/function.hpp>

namespace zef {

typedef boost::function1<int, const char*> ChannelHandler;

// The channel's device takes a copy of handler. Pending characters and the
// stream's state are left as they are.
void SetErrorHandler(const ChannelHandler& handler);
void SetOutputHandler(const ChannelHandler& handler);

}  // namespace zef

#endif
