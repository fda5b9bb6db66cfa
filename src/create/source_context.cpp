// Opening one source of a build and choosing its reader.
#include <cerrno>
#include <fstream>
#include <iostream>

#include "create/file_readers.h"
#include "platform/file_status.h"
#include "platform/file_stream.h"
#include "platform/native_path.h"
#include "zefarchiver/writer.h"

bool ZEFSourceContext::OpenSource(const char* sourcePath) {
  Reset();
  path = sourcePath;
  if (sourcePath == nullptr) return false;
  const std::string nativePath = zef::NativePath(sourcePath);
  zef::FileStatus status;
  if (!zef::GetFileStatus(nativePath.c_str(), status)) return false;
  if (status.isFolder) {
    isDirectory = 1;
    return true;
  }
  int openError = 0;
  // Only regular files are opened: a pipe, socket or device could block the
  // build for good or never end.
  if (status.isRegular) {
    stream = new std::ifstream();
    if (zef::OpenInputStream(*stream, nativePath)) return true;
    openError = errno;
  }
  std::cerr << std::endl << "COULD NOT OPEN FILE: " << sourcePath << "!" << std::endl;
  // The caller reports the reason from errno, which the stream write above
  // must not disturb.
  errno = openError;
  return false;
}

ZEFFileReader* ZEFSourceContext::CreateReader() {
  if (reader != nullptr) {
    delete reader;
    reader = nullptr;
  }
  if (isDirectory != 0) {
    reader = new zef::ZEFDirectoryReader();
    return reader;
  }
  if (stream == nullptr || !stream->is_open() || !stream->good()) return nullptr;
  ZEFTransform* transform =
      transforms != nullptr ? ZEFTransformRule::Find(transforms, path) : nullptr;
  if (transform != nullptr) {
    reader = new zef::ZEFFileReaderWithTransform(stream, transform);
  } else {
    reader = new zef::ZEFFileReaderWithoutTransform(stream);
  }
  return reader;
}
