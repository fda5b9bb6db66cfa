// zef list and zef cat: both read the library's listing; cat takes the
// entry's exact size from it, since the single-entry read hands back a
// zero-terminated buffer without its length.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "channels.h"
#include "commands.h"
#include "listing_row.h"
#include "zefarchiver/zefarchiver.h"

namespace zef::tool {
namespace {

void PrintToStdout(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

struct FreeBuffer {
  void operator()(void* buffer) const { std::free(buffer); }
};

}  // namespace

int RunList(const CommandLine& line) {
  std::unique_ptr<ZEFArchReader> reader(getZipReader());
  if (reader->Open(line.archive.c_str(), true, true) != 0) return 1;
  const size_t errorsBefore = ErrorTextCount();
  {
    // The library sends the header on the error channel; it belongs with the rows.
    ListingCapture capture(PrintToStdout, PrintToStdout);
    reader->List(false);
  }
  reader->Close();
  return ErrorTextCount() == errorsBefore ? 0 : 1;
}

int RunCat(const CommandLine& line) {
  const std::string& entry = line.operands.front();
  // The sizes of every row whose name reads as the entry's. The entry the
  // read finds is always among them; when they disagree (names alike but
  // for case, or cut short at a zero byte in the listing) the size is not
  // known for sure.
  std::set<uint64_t> sizes;
  {
    std::unique_ptr<ZEFArchReader> reader(getZipReader());
    if (reader->Open(line.archive.c_str(), true, true) != 0) return 1;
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
  }

  void* data = nullptr;
  const bool read = ReadOneFileFromZef(line.archive.c_str(), entry.c_str(), &data);
  std::unique_ptr<void, FreeBuffer> buffer(data);
  if (!read) return 1;
  if (sizes.size() != 1) {
    std::fprintf(stderr, "zef: cannot tell the size of '%s'\n", entry.c_str());
    return 1;
  }
  std::fwrite(buffer.get(), 1, static_cast<size_t>(*sizes.begin()), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "zef: cannot write to standard output\n");
    return 1;
  }
  return 0;
}

}  // namespace zef::tool
