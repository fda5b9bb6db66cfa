// The two channels through which the library's text reaches the host.
#ifndef ZEFARCHIVER_HANDLERS_H
#define ZEFARCHIVER_HANDLERS_H

#include <boost/function.hpp>

#include "zefarchiver/export.h"
#include "zefarchiver/zefarchiver_c.h"

// A handler receives one NUL-terminated text per delivery. Returning -1
// silences its channel for good; every other value counts as success.
ZEF_API void set_zefarchiver_error_handler(const boost::function1<int, const char*>& handler);
ZEF_API void set_zefarchiver_output_handler(const boost::function1<int, const char*>& handler);

// zefUseOrvaneOutputFcns, which sends both channels to the process's
// standard output, has C linkage and is declared in zefarchiver_c.h.

#endif
