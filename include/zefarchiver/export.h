// Visibility of the library's entry points. Everything else is hidden.
#ifndef ZEFARCHIVER_EXPORT_H
#define ZEFARCHIVER_EXPORT_H

#define ZEF_API __attribute__((visibility("default")))

#endif
