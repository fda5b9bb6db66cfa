// zef cat: one entry's bytes on standard output, exactly.
//
// The single-entry read hands back a zero-terminated buffer without its
// length, so the size has to come from elsewhere. The fast way: extract the
// entry into a private, fresh folder and copy the one file that appears
// there; that reads only the entry and keeps memory bounded however large
// it is. When extraction will not do it (a name it refuses, a folder
// entry, no room in the temporary folder), the single-entry read is used
// with the size taken from the listing.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "channels.h"
#include "commands.h"
#include "listing_row.h"
#include "platform/host_process.h"
#include "platform/source_walk.h"
#include "zefarchiver/zefarchiver.h"

namespace zef::tool {
namespace {

struct FreeBuffer {
  void operator()(void* buffer) const { std::free(buffer); }
};

struct CloseFile {
  void operator()(FILE* file) const { std::fclose(file); }
};

// A folder of our own under the system's temporary folder, removed with all
// it holds when it goes.
class PrivateFolder {
 public:
  PrivateFolder() : path_(MakePrivateFolder("zef-cat-")) {}
  ~PrivateFolder() {
    if (!path_.empty()) RemoveFolderTree(path_);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool WriteToStdout(const char* data, size_t size) {
  if (size != 0 && std::fwrite(data, 1, size, stdout) != size) return false;
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Whether the folder holds one regular file, below it at any depth; found
// keeps the one seen last.
bool FindOnlyFile(const std::string& folder, std::optional<std::string>& found, bool& many) {
  std::vector<std::string> names;
  std::string reason;
  if (!ListFolder(folder, names, reason)) return false;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    SourceStatus status;
    if (!GetSourceStatus(path, status, reason)) return false;
    if (status.isFolder) {
      if (!FindOnlyFile(path, found, many)) return false;
    } else if (status.isRegular) {
      many = many || found.has_value();
      found = path;
    }
    if (many) return true;
  }
  return true;
}

// The only regular file under the folder, or nothing.
std::optional<std::string> OnlyFileUnder(const std::string& folder) {
  std::optional<std::string> found;
  bool many = false;
  if (!FindOnlyFile(folder, found, many) || many) return std::nullopt;
  return found;
}

enum class Copied { kDone, kNotExtracted, kWriteFailed, kReadFailed };

Copied CatByExtracting(const std::string& archive, const std::string& entry) {
  PrivateFolder folder;
  if (folder.path().empty()) return Copied::kNotExtracted;
  {
    QuietChannels quiet;
    std::unique_ptr<ZEFArchReader> reader(getZipReader());
    if (reader->OpenInFolder(archive.c_str(), (folder.path() + "/").c_str(), true, true) != 0) {
      return Copied::kNotExtracted;
    }
    const int32_t status = reader->ExtractEntry(entry.c_str(), false);
    reader->Close();
    if (status != 0) return Copied::kNotExtracted;
  }
  const std::optional<std::string> file = OnlyFileUnder(folder.path());
  if (!file) return Copied::kNotExtracted;
  std::unique_ptr<FILE, CloseFile> in(std::fopen(file->c_str(), "rb"));
  if (!in) return Copied::kNotExtracted;
  char buffer[65536];
  bool wrote = false;
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) != 0) {
    if (!WriteToStdout(buffer, got)) return Copied::kWriteFailed;
    wrote = true;
  }
  // Until a byte has gone out, the other way can still be tried.
  if (std::ferror(in.get())) return wrote ? Copied::kReadFailed : Copied::kNotExtracted;
  return Copied::kDone;
}

// The sizes of every listed row whose name reads as the entry's. The entry
// the read finds is always among them; when they disagree (names alike but
// for case, or cut short at a zero byte in the listing) the size is not
// known for sure.
// Nothing when the archive does not open (the library has said why).
std::optional<std::set<uint64_t>> ListedSizes(const std::string& archive,
                                              const std::string& entry) {
  std::set<uint64_t> sizes;
  std::unique_ptr<ZEFArchReader> reader(getZipReader());
  if (reader->Open(archive.c_str(), true, true) != 0) return std::nullopt;
  ListingCapture capture([](const std::string&) {},
                         [&](const std::string& text) {
                           ListingRow row;
                           if (RowEndsWithName(text, entry) && ParseListingRow(text, row) &&
                               SameEntryName(row.name, entry)) {
                             sizes.insert(row.size);
                           }
                         });
  reader->List(false);
  reader->Close();
  return sizes;
}

int CatFromMemory(const std::string& archive, const std::string& entry) {
  const std::optional<std::set<uint64_t>> sizes = ListedSizes(archive, entry);
  if (!sizes) return 1;
  void* data = nullptr;
  const bool read = ReadOneFileFromZef(archive.c_str(), entry.c_str(), &data);
  std::unique_ptr<void, FreeBuffer> buffer(data);
  if (!read) return 1;
  if (sizes->size() != 1) {
    std::fprintf(stderr, "zef: cannot tell the size of '%s'\n", entry.c_str());
    return 1;
  }
  if (!WriteToStdout(static_cast<const char*>(buffer.get()),
                     static_cast<size_t>(*sizes->begin()))) {
    std::fprintf(stderr, "zef: cannot write to standard output\n");
    return 1;
  }
  return 0;
}

}  // namespace

int RunCat(const CommandLine& line) {
  SetStandardOutputBinary();
  const std::string& entry = line.operands.front();
  switch (CatByExtracting(line.archive, entry)) {
    case Copied::kDone:
      return 0;
    case Copied::kWriteFailed:
      std::fprintf(stderr, "zef: cannot write to standard output\n");
      return 1;
    case Copied::kReadFailed:
      std::fprintf(stderr, "zef: cannot read '%s' back from the temporary folder\n", entry.c_str());
      return 1;
    case Copied::kNotExtracted:
      break;
  }
  return CatFromMemory(line.archive, entry);
}

}  // namespace zef::tool
