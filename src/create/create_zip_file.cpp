// The exported creation entry points.
#include <memory>

#include "create/zip_driver.h"
#include "zefarchiver/writer.h"

namespace {

constexpr uint32_t kDefaultCompressionLevel = 6;

}  // namespace

ZEFArchWriter* getZipWriter() { return new zef::ZipDriver(true, kDefaultCompressionLevel); }

bool zefCreateZipFile(const char* archiveName, const char* const* sourcePaths,
                      const char* const* archiveNames, int32_t count) {
  if (count <= 0 || sourcePaths == nullptr || archiveNames == nullptr) return false;
  ZEFEntryMap entries;
  for (int32_t i = 0; i < count; ++i) {
    if (sourcePaths[i] == nullptr || archiveNames[i] == nullptr) return false;
    ZEFEntry entry;
    entry.param.flag = 0;
    entry.archiveName = archiveNames[i];
    entries[sourcePaths[i]] = entry;
  }
  // An exception leaving the build destroys the writer, which removes the
  // unfinished archive.
  const std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  ZEFSourceContext context;
  return writer->Create(archiveName, entries, context) == 0;
}
