// Reading archives: the reader interface and the one-call entry points.
#ifndef ZEFARCHIVER_READER_H
#define ZEFARCHIVER_READER_H

#include <cstdint>
#include <string>
#include <vector>

#include "zefarchiver/export.h"
#include "zefarchiver/zefarchiver_c.h"

// An archive reader. Open an archive with one of the open operations, then
// extract or list it, then Close it unless an operation closed it already.
// Every status is 0 for success.
class ZEFArchReader {
 public:
  virtual ~ZEFArchReader() = default;

  // Extraction folder: the archive name less ".zef", followed by "_kzo/".
  virtual int32_t OpenWithSettings(const char* archiveName, const char* folder, bool overwrite,
                                   bool usePaths) = 0;
  // Opens archiveName, or archiveName.zef when no such file exists.
  // 0, -102 (no such archive) or -104 (not a readable archive).
  virtual int32_t Open(const char* archiveName, bool overwrite, bool usePaths) = 0;
  // OpenWithSettings with the reader's own flags; folder is not used (the
  // extraction folder is the archive name's, as above).
  virtual int32_t OpenWithFolder(const char* archiveName, const char* folder) = 0;
  virtual int32_t OpenWithStoredSettings(const char* archiveName) = 0;
  // The folder is used as a plain prefix of every entry name: no separator
  // is put between them, so "C:\out" and the entry a.txt give C:\outa.txt;
  // end the folder with a separator to extract into it. An entry stays in
  // the folder the prefix ends in (C:\ there) and makes or enters no folder
  // beside the one the prefix names: with "/x/ex" the entry tra/x, which
  // would give /x/extra/x, is refused and nothing is written for it.
  virtual int32_t OpenInFolder(const char* archiveName, const char* folder, bool overwrite,
                               bool usePaths) = 0;
  // 0 extracted, 1 extraction failed, 2 no such entry.
  virtual int32_t ExtractEntry(const char* entryName, bool closeWhenDone) = 0;
  virtual int32_t ExtractAll(bool closeWhenDone) = 0;
  // Writes the listing rows to the output channel; always 0.
  virtual int32_t List(bool closeWhenDone) = 0;
  virtual int32_t Close() = 0;
  virtual int32_t ExtractEntries(const char* archiveName, std::vector<std::string>& entryNames) = 0;
  virtual int32_t ExtractAllTo(const char* archiveName, const char* folder) = 0;
  virtual int32_t ExtractArchive(const char* archiveName) = 0;
  virtual int32_t ListArchive(const char* archiveName) = 0;
  virtual void SetOverwrite(bool overwrite) = 0;
  virtual bool GetOverwrite() = 0;
  virtual void SetUsePaths(bool usePaths) = 0;
  virtual bool GetUsePaths() = 0;
};

// A new reader (overwrite on, use paths on); the caller deletes it.
ZEF_API ZEFArchReader* getZipReader();

// The one-call entry points, with C linkage, are declared in
// zefarchiver_c.h: zefExtractZipFile unpacks a whole archive into the
// current folder; ReadOneFileFromZef reads one entry into a zero-terminated
// buffer that the caller releases with zef_free (or free, on the library's
// own C runtime).

#endif
