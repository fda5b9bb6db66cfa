// The three source readers a build uses: one for folders, one that streams
// a plain file, and one that hands the whole file to a host's transform.
#ifndef ZEF_CREATE_FILE_READERS_H
#define ZEF_CREATE_FILE_READERS_H

#include <cstdint>
#include <fstream>

#include "zefarchiver/writer.h"

namespace zef {

constexpr uint32_t kReadFailed = 0xFFFFFFFF;

// A folder: no data.
class ZEFDirectoryReader : public ZEFFileReader {
 public:
  ZEFDirectoryReader() : ZEFFileReader(nullptr) {}
  const char* GetNameSuffix() override { return ""; }
  uint32_t ReadDefault(void* buffer, uint32_t size) override;
  ZEFByteArray& GetContents(const ZEFTransformParam& param) override;
  int32_t CheckSource() override { return 0; }
};

// A plain file, streamed piece by piece; never held whole.
class ZEFFileReaderWithoutTransform : public ZEFFileReader {
 public:
  explicit ZEFFileReaderWithoutTransform(std::ifstream* sourceStream);
  const char* GetNameSuffix() override { return ""; }
  uint32_t ReadDefault(void* buffer, uint32_t size) override;
};

// A file whose contents are replaced by a transform's output. The whole
// source and the whole output are held in memory once prepared.
class ZEFFileReaderWithTransform : public ZEFFileReader {
 public:
  ZEFFileReaderWithTransform(std::ifstream* sourceStream, ZEFTransform* sourceTransform)
      : ZEFFileReader(sourceStream), transform_(sourceTransform) {}
  const char* GetNameSuffix() override;
  uint32_t Read(void* buffer, uint32_t size, const ZEFTransformParam& param) override;
  uint32_t ReadDefault(void* buffer, uint32_t size) override;
  ZEFByteArray& GetContents(const ZEFTransformParam& param) override;
  // The size of the output, the transform run now if it has not run yet.
  // False when it fails; the next Read reports that failure without
  // running it again (the source has been read).
  bool OutputSize(const ZEFTransformParam& param, uint64_t* size);

 private:
  bool Prepare(const ZEFTransformParam& param);
  uint32_t ReadPrepared(void* buffer, uint32_t size, const ZEFTransformParam& param);

  ZEFTransform* transform_;  // borrowed from the rule chain
  uint64_t readPos_ = 0;     // bytes of output already delivered
  bool prepared_ = false;
  bool failed_ = false;      // Prepare failed in OutputSize
  int32_t failedError_ = 0;  // and left this error
  ZEFByteArray output_;
};

}  // namespace zef

#endif
