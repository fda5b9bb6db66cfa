// The shared part of every source reader: the exported base class ZEFFileReader.
#include <cstdint>
#include <fstream>

#include "zefarchiver/writer.h"

ZEFFileReader::~ZEFFileReader() = default;

uint32_t ZEFFileReader::Read(void* buffer, uint32_t size, const ZEFTransformParam&) {
  lastError = 0;
  return ReadDefault(buffer, size);
}

ZEFByteArray& ZEFFileReader::GetContents(const ZEFTransformParam&) {
  lastError = 0;
  contents.Clear();
  if (stream == nullptr || !stream->is_open() || !stream->good() || stream->eof()) {
    return contents;
  }
  const std::streampos start = stream->tellg();
  stream->seekg(0, std::ios::end);
  const std::streamoff length = stream->tellg();
  stream->seekg(0, std::ios::beg);
  if (length <= 0) {
    contents.Allocate(0);
  } else {
    contents.Allocate(static_cast<uint64_t>(length));
    stream->read(reinterpret_cast<char*>(contents.data), length);
    // A file that shrank since its length was taken: keep only the bytes
    // read, never the undefined tail of the block.
    contents.size = static_cast<uint64_t>(stream->gcount());
  }
  stream->seekg(start);
  return contents;
}

ZEFByteArray& ZEFFileReader::GetContentsDefault() {
  lastError = 0;
  return GetContents(ZEFTransformParam());
}

bool ZEFFileReader::HasMoreData() { return moreData; }

int32_t ZEFFileReader::GetLastError() { return lastError; }

bool ZEFFileReader::IsOk() { return lastError == 0; }

int32_t ZEFFileReader::CheckSource() {
  if (stream == nullptr || !stream->is_open()) return ZEFREADER_NO_SOURCE;
  if (!stream->good()) return ZEFREADER_SOURCE_ERROR;
  return 0;
}
