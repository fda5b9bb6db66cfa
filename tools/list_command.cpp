// zef list: the library's listing, header and rows, on standard output.
#include <cstdio>
#include <memory>

#include "channels.h"
#include "commands.h"
#include "zefarchiver/zefarchiver.h"

namespace zef::tool {
namespace {

void PrintToStdout(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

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

}  // namespace zef::tool
