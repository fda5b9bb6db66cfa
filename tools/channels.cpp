#include "channels.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "zefarchiver/zefarchiver.h"

namespace zef::tool {
namespace {

struct Routing {
  std::function<void()> beforeErrorText;
  ListingCapture::Sink header;  // set while a listing is captured and its header is due
  ListingCapture::Sink row;     // set while a listing is captured
  size_t errorTexts = 0;
  bool quiet = false;  // set while a QuietChannels lives
};

Routing& CurrentRouting() {
  static Routing routing;
  return routing;
}

void WriteAll(FILE* stream, const char* text) {
  std::fwrite(text, 1, std::strlen(text), stream);
  std::fflush(stream);
}

// The listing header's second line reads the same in every language.
bool IsListingHeader(const char* text) {
  return std::strstr(text, "\n ------  ------   ----") != nullptr;
}

int OnErrorText(const char* text) {
  Routing& routing = CurrentRouting();
  if (routing.quiet) return 0;
  if (routing.header && IsListingHeader(text)) {
    ListingCapture::Sink header = std::move(routing.header);
    routing.header = nullptr;
    header(text);
    return 0;
  }
  if (routing.beforeErrorText) routing.beforeErrorText();
  ++routing.errorTexts;
  WriteAll(stderr, text);
  return 0;
}

// Outside a listing the channel carries only the "Code:" line that ends an
// error message; it belongs with that message, and standard output stays
// the command's own (cat's bytes, list's rows).
int OnOutputText(const char* text) {
  Routing& routing = CurrentRouting();
  if (routing.row) {
    routing.row(text);
  } else if (!routing.quiet) {
    WriteAll(stderr, text);
  }
  return 0;
}

}  // namespace

void InstallChannelHandlers() {
  set_zefarchiver_error_handler(boost::function1<int, const char*>(&OnErrorText));
  set_zefarchiver_output_handler(boost::function1<int, const char*>(&OnOutputText));
}

size_t ErrorTextCount() { return CurrentRouting().errorTexts; }

void SetBeforeErrorText(std::function<void()> hook) {
  CurrentRouting().beforeErrorText = std::move(hook);
}

ListingCapture::ListingCapture(Sink header, Sink row) {
  CurrentRouting().header = std::move(header);
  CurrentRouting().row = std::move(row);
}

ListingCapture::~ListingCapture() {
  CurrentRouting().header = nullptr;
  CurrentRouting().row = nullptr;
}

QuietChannels::QuietChannels() { CurrentRouting().quiet = true; }

QuietChannels::~QuietChannels() { CurrentRouting().quiet = false; }

}  // namespace zef::tool
