// Statuses of the ZIP container. The numbers are the ones the exported
// reader and writer have always answered, zlib's codes among them, so they
// stay as they are.
#ifndef ZEF_ZIP_ZIP_STATUS_H
#define ZEF_ZIP_ZIP_STATUS_H

#include <cstdint>

namespace zef {

enum class ZipStatus : int32_t {
  kOk = 0,
  kIoError = -1,
  kStreamError = -2,  // zlib's Z_STREAM_ERROR: a bad level or state
  kDataError = -3,    // zlib's Z_DATA_ERROR: data that is not deflate
  kNoMemory = -4,     // zlib's Z_MEM_ERROR
  kShortData = -5,    // zlib's Z_BUF_ERROR: the data ended too early
  kEndOfList = -100,
  kParamError = -102,
  kBadArchive = -103,
  // Out of memory is std::bad_alloc throughout the library, because the
  // standard containers can report it no other way; an allocation that has
  // a way on without its memory catches it where it allocates, and one that
  // answers a status answers this.
  kInternalError = -104,
  kCrcError = -105,
};

// Why an entry's data was refused before any of it was read. The status
// is kBadArchive for each (callers have always had that number); the
// reason lets them say which.
enum class EntryRefusal {
  kNone,
  kEncrypted,       // the data would come out as ciphertext
  kMethod,          // a compression method other than stored and deflate
  kHeaderMismatch,  // the local header is not the central record's, or lies
};

// A failing code of the codecs (which answer in zlib's terms) as a status.
ZipStatus ZipStatusOfZlib(int code);

}  // namespace zef

#endif
