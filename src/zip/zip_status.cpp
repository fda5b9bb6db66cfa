#include "zip/zip_status.h"

#include <zlib.h>

namespace zef {

ZipStatus ZipStatusOfZlib(int code) {
  switch (code) {
    case Z_DATA_ERROR:
      return ZipStatus::kDataError;
    case Z_MEM_ERROR:
      return ZipStatus::kNoMemory;
    case Z_BUF_ERROR:
      return ZipStatus::kShortData;
    default:
      // Z_STREAM_ERROR, and the codes the codecs never give.
      return ZipStatus::kStreamError;
  }
}

}  // namespace zef
