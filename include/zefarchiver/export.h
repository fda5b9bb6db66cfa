// Visibility of the library's entry points. Everything else is hidden.
#ifndef ZEFARCHIVER_EXPORT_H
#define ZEFARCHIVER_EXPORT_H

#if defined(_WIN32)
// The library's own objects export; a host imports from zefarchiver.dll.
// ZEF_STATIC: the objects are linked in directly (the project's tests).
#if defined(ZEF_BUILDING_LIBRARY)
#define ZEF_API __declspec(dllexport)
#elif defined(ZEF_STATIC)
#define ZEF_API
#else
#define ZEF_API __declspec(dllimport)
#endif
#else
#define ZEF_API __attribute__((visibility("default")))
#endif

#endif
