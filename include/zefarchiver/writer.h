// Building archives: the writer interface, its records and the transform
// interface a host implements to rewrite files as they are stored.
#ifndef ZEFARCHIVER_WRITER_H
#define ZEFARCHIVER_WRITER_H

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "zefarchiver/export.h"
#include "zefarchiver/zefarchiver_c.h"

// A per-entry argument handed unchanged to the entry's transform.
struct ZEFTransformParam {
  uint8_t flag = 1;
  const char* text = nullptr;
  uint8_t ownsText = 0;  // 1: text is a private copy released with the param

  ZEFTransformParam() = default;
  ZEFTransformParam(const ZEFTransformParam& other) : flag(other.flag) {
    SetText(other.text, other.ownsText);
  }
  ZEFTransformParam& operator=(const ZEFTransformParam& other) {
    if (this != &other) {
      flag = other.flag;
      SetText(other.text, other.ownsText);
    }
    return *this;
  }
  ~ZEFTransformParam() { ReleaseText(); }

  // With ownership 1 the param keeps a copy of text; otherwise it borrows it.
  // The copy is taken before the old text is released, so newText may be
  // the param's own text.
  void SetText(const char* newText, uint8_t ownership) {
    const char* kept = newText;
    if (ownership == 1 && newText != nullptr) {
      size_t size = std::strlen(newText) + 1;
      char* copy = new char[size];
      std::memcpy(copy, newText, size);
      kept = copy;
    }
    ReleaseText();
    ownsText = ownership;
    text = kept;
  }

 private:
  void ReleaseText() {
    if (ownsText == 1) delete[] text;
    text = nullptr;
  }
};

// One source of a build: its transform param and its name in the archive.
// An empty archiveName stores the source under its own path.
struct ZEFEntry {
  ZEFTransformParam param;
  std::string archiveName;
};

// Sources by path, visited in ascending byte order of the path.
using ZEFEntryMap = std::map<std::string, ZEFEntry>;

// A byte buffer exchanged with transforms. An owned block comes from
// new[] and is released with delete[].
class ZEFByteArray {
 public:
  uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t reserved = 0;
  bool owns = true;

  ZEFByteArray() = default;
  ZEFByteArray(const ZEFByteArray&) = delete;
  ZEFByteArray& operator=(const ZEFByteArray&) = delete;
  virtual ~ZEFByteArray() { Clear(); }

  virtual void Clear() {
    if (owns) delete[] data;
    data = nullptr;
    size = 0;
    reserved = 0;
    owns = true;
  }
  // Replaces the contents by a new owned block of n bytes (contents undefined).
  void Allocate(uint64_t n) {
    Clear();
    data = new uint8_t[n];
    size = n;
  }
};

// A host's transform of file contents. The library calls Apply and the
// destructor; the two reserved operations are never called.
//
// A host derives from this class, sets the three fields, and hangs the
// object on a ZEFTransformRule of a ZEFSourceContext, which deletes it.
class ZEFTransform {
 public:
  virtual void Reserved0() {}
  // Fills output (empty on entry) from the whole source in input, which is
  // never empty; true on success. The output either gets its own block with
  // output.Allocate, or points at bytes that outlive the entry's reader with
  // owns set to false. param is the entry's, unchanged.
  virtual bool Apply(const ZEFByteArray& input, ZEFByteArray& output,
                     const ZEFTransformParam& param) = 0;
  virtual void Reserved2() {}
  virtual ~ZEFTransform() = default;

  uint8_t acceptsEmptyInput = 0;   // an empty source is stored empty, Apply not called
  uint8_t acceptsEmptyOutput = 0;  // Apply may succeed with an empty output
  const char* nameSuffix = "";     // appended to the names of transformed entries
};

// One node of a chain of transform rules. extensions (lower case, with the
// leading '.') is borrowed; transform and next are owned by the chain, which
// the source context releases. Nodes are made with new.
struct ZEFTransformRule {
  const std::vector<std::string>* extensions = nullptr;
  ZEFTransform* transform = nullptr;
  ZEFTransformRule* next = nullptr;

  // The transform of the first rule that lists the path's last extension
  // (lower-cased), or null. Used inside the library.
  static ZEFTransform* Find(const ZEFTransformRule* first, const char* path);
};

// Reader statuses.
enum : int32_t {
  ZEFREADER_NO_SOURCE = -1000,
  ZEFREADER_SOURCE_ERROR = -1001,
  ZEFREADER_TRANSFORM_FAILED = -1003,
  ZEFREADER_EMPTY_INPUT = -1004,
};

// Reads one source of a build. Made by the library for each source.
class ZEFFileReader {
 public:
  explicit ZEFFileReader(std::ifstream* sourceStream) : stream(sourceStream) {}
  ZEFFileReader(const ZEFFileReader&) = delete;
  ZEFFileReader& operator=(const ZEFFileReader&) = delete;
  virtual ~ZEFFileReader();
  virtual const char* GetNameSuffix() = 0;
  // Count read, 0 when done, 0xFFFFFFFF on failure.
  virtual uint32_t Read(void* buffer, uint32_t size, const ZEFTransformParam& param);
  virtual uint32_t ReadDefault(void* buffer, uint32_t size) = 0;
  virtual ZEFByteArray& GetContents(const ZEFTransformParam& param);
  virtual ZEFByteArray& GetContentsDefault();
  virtual bool HasMoreData();
  virtual int32_t GetLastError();
  virtual bool IsOk();
  virtual int32_t CheckSource();

 protected:
  std::ifstream* stream;  // borrowed from the source context; null for a folder
  ZEFByteArray contents;
  bool moreData = false;
  int32_t lastError = 0;
};

// The working record of a build: the source being read. A host makes one,
// optionally hangs a transform chain on it, and hands it to the writer.
struct ZEFSourceContext {
  const char* path = nullptr;              // borrowed
  ZEFFileReader* reader = nullptr;         // owned
  std::ifstream* stream = nullptr;         // owned
  ZEFTransformRule* transforms = nullptr;  // owned chain
  uint8_t isDirectory = 0;

  ZEFSourceContext() = default;
  ZEFSourceContext(const ZEFSourceContext&) = delete;
  ZEFSourceContext& operator=(const ZEFSourceContext&) = delete;
  ~ZEFSourceContext() {
    Reset();
    while (transforms != nullptr) {
      ZEFTransformRule* next = transforms->next;
      delete transforms->transform;
      delete transforms;
      transforms = next;
    }
  }

  // Closes the current source and deletes its reader.
  void Reset() {
    if (stream != nullptr) {
      if (stream->is_open()) stream->close();
      stream->clear();
      delete stream;
      stream = nullptr;
    }
    if (reader != nullptr) {
      delete reader;
      reader = nullptr;
    }
    isDirectory = 0;
  }

  // Used by the build inside the library.
  bool OpenSource(const char* sourcePath);
  ZEFFileReader* CreateReader();
};

// An archive writer. Open, AddFiles once or more, Close; or Create for the
// whole sequence. Every status is 0 for success.
class ZEFArchWriter {
 public:
  virtual ~ZEFArchWriter() = default;
  virtual int32_t OpenWithSettings(const char* archiveName, bool overwrite,
                                   uint32_t compressionLevel) = 0;
  // A name without any '.' gets ".zef"; -102 when overwrite is off and the
  // file exists, -1 when it cannot be created.
  virtual int32_t Open(const char* archiveName) = 0;
  virtual int32_t AddFiles(const ZEFEntryMap& entries, ZEFSourceContext& context,
                           bool closeWhenDone) = 0;
  virtual int32_t Close() = 0;
  // Open, AddFiles and Close; a failed build deletes the archive.
  virtual int32_t Create(const char* archiveName, const ZEFEntryMap& entries,
                         ZEFSourceContext& context) = 0;
  virtual void SetOverwrite(bool overwrite) = 0;
  virtual bool GetOverwrite() = 0;
  virtual void SetCompressionLevel(uint32_t level) = 0;
  virtual uint32_t GetCompressionLevel() = 0;
  // After the operations above, which keep their places: with store links
  // on, a source that is a symbolic link is stored as the link (its target
  // as the data, a link's mode bits), as zip -y does; off, as made, a link
  // is followed and stored as what it leads to.
  virtual void SetStoreLinks(bool storeLinks) = 0;
  virtual bool GetStoreLinks() = 0;
  // After those: when hook is not null, AddFiles calls it after each piece
  // read from a source, with the source path as the entry map holds it and
  // the bytes read from that source so far (a host's progress display).
  // context is handed back as given. The hook must not use the writer.
  using PieceHook = void (*)(void* context, const char* sourcePath, uint64_t bytesRead);
  virtual void SetPieceHook(PieceHook hook, void* context) = 0;
  // After those: with UTC times on, every entry whose source has a time
  // also records it in UTC (an extended timestamp extra field, 0x5455, in
  // its local header and central record, as Info-ZIP's zip writes it), so
  // that an extraction in another time zone gives the same time. Off, as
  // made, entries carry the local DOS time alone. Times before 1970 or
  // after January 2038 are not recorded in UTC.
  virtual void SetStoreUtcTimes(bool storeUtcTimes) = 0;
  virtual bool GetStoreUtcTimes() = 0;
};

// A new writer (overwrite on, level 6); the caller deletes it.
ZEF_API ZEFArchWriter* getZipWriter();

// zefCreateZipFile, the one-call build with C linkage, is declared in
// zefarchiver_c.h.

#endif
