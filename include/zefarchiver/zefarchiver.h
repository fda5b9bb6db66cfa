// zefarchiver: builds and unpacks ZEF archives (ZIP files with stored and
// deflated entries). Include this header to use the library.
#ifndef ZEFARCHIVER_ZEFARCHIVER_H
#define ZEFARCHIVER_ZEFARCHIVER_H

#include "zefarchiver/entries.h"
#include "zefarchiver/export.h"
#include "zefarchiver/handlers.h"
#include "zefarchiver/reader.h"
#include "zefarchiver/utilities.h"
#include "zefarchiver/version.h"
#include "zefarchiver/writer.h"
#include "zefarchiver/writer_c.h"
#include "zefarchiver/zefarchiver_c.h"

#endif
