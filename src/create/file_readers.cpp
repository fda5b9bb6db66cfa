/*
 * Supplies source bytes to a build in three ways: none at all, pieces read straight from a stream,
 * or pieces copied out of a buffer that a transform has filled. The transforming reader pulls the
 * whole source through the base class, runs the transform on it, and then serves its read calls
 * from the result. Its entry points share one prepared state, so a transform that has succeeded
 * does not run again. The flag moreData tells the consumer whether to keep asking.
 */
#include "create/file_readers.h"

#include <algorithm>
#include <cstring>

namespace zef {

uint32_t ZEFDirectoryReader::ReadDefault(void*, uint32_t) { return 0; }

ZEFByteArray& ZEFDirectoryReader::GetContents(const ZEFTransformParam&) {
  contents.Clear();
  return contents;
}

ZEFFileReaderWithoutTransform::ZEFFileReaderWithoutTransform(std::ifstream* sourceStream)
    : ZEFFileReader(sourceStream) {
  // A freshly opened empty file still starts with moreData true, because eof is set only by a read
  // that runs past the end.
  moreData = stream != nullptr && stream->is_open() && stream->good() && !stream->eof();
}

uint32_t ZEFFileReaderWithoutTransform::ReadDefault(void* buffer, uint32_t size) {
  if (stream == nullptr) return kReadFailed;
  uint32_t count = 0;
  if (stream->good()) {
    stream->read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
    count = static_cast<uint32_t>(stream->gcount());
  }
  // A read that stops exactly on the last byte does not set eof: 32 bytes taken 16 at a time give
  // 16, 16 and 0, and only the third call clears moreData.
  if (stream->eof()) moreData = false;
  // A short final read sets failbit together with eofbit, so eof must be accepted too, or the last
  // bytes would be reported as a failure.
  if (stream->good() || stream->eof()) return count;
  return kReadFailed;
}

const char* ZEFFileReaderWithTransform::GetNameSuffix() {
  if (transform_ == nullptr || transform_->nameSuffix == nullptr) return "";
  return transform_->nameSuffix;
}

bool ZEFFileReaderWithTransform::Prepare(const ZEFTransformParam& param) {
  if (transform_ == nullptr) return false;
  output_.Clear();
  // The call is qualified because the override in this class would come straight back to Prepare.
  ZEFFileReader::GetContents(param);
  if (contents.size == 0) {
    if (transform_->acceptsEmptyInput != 0) {
      lastError = 0;
      return true;
    }
    lastError = ZEFREADER_EMPTY_INPUT;
    return false;
  }
  // Set ahead of the call so that a failed Apply and an empty output that is not accepted both
  // leave this error.
  lastError = ZEFREADER_TRANSFORM_FAILED;
  if (!transform_->Apply(contents, output_, param)) return false;
  if (output_.size > 0 && output_.data != nullptr) {
    moreData = true;
    lastError = 0;
    return true;
  }
  if (transform_->acceptsEmptyOutput != 0) {
    // An output without a block counts as empty, whatever size it claims.
    output_.size = 0;
    moreData = false;
    lastError = 0;
    return true;
  }
  return false;
}

uint32_t ZEFFileReaderWithTransform::ReadPrepared(void* buffer, uint32_t size,
                                                  const ZEFTransformParam& param) {
  lastError = 0;
  if (failed_) {
    lastError = failedError_;
    return kReadFailed;
  }
  if (!prepared_) {
    if (!Prepare(param)) return kReadFailed;
    prepared_ = true;
  }
  const uint64_t left = output_.size - readPos_;
  // The minimum is taken in 64 bits, so an output above 4 GB is not truncated before the
  // comparison. An output of 20000 bytes read with a 16384-byte buffer gives 16384, then 3616.
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size, left));
  if (moreData) {
    std::memcpy(buffer, output_.data + readPos_, n);
    readPos_ += n;
  }
  moreData = readPos_ < output_.size;
  return n;
}

bool ZEFFileReaderWithTransform::OutputSize(const ZEFTransformParam& param, uint64_t* size) {
  if (!prepared_ && !failed_) {
    prepared_ = Prepare(param);
    failed_ = !prepared_;
    failedError_ = lastError;
  }
  *size = output_.size;
  return prepared_;
}

uint32_t ZEFFileReaderWithTransform::Read(void* buffer, uint32_t size,
                                          const ZEFTransformParam& param) {
  return ReadPrepared(buffer, size, param);
}

uint32_t ZEFFileReaderWithTransform::ReadDefault(void* buffer, uint32_t size) {
  return ReadPrepared(buffer, size, ZEFTransformParam());
}

ZEFByteArray& ZEFFileReaderWithTransform::GetContents(const ZEFTransformParam& param) {
  lastError = 0;
  if (!prepared_) {
    if (Prepare(param)) {
      prepared_ = true;
    } else {
      // A transform that fails may leave part of its output behind; the caller gets an empty array
      // instead.
      output_.Clear();
    }
  }
  return output_;
}

}  // namespace zef
