#include "channels.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "message_lines.h"
#include "zefarchiver/zefarchiver.h"

namespace zef::tool {
namespace {

struct Routing {
  std::function<void()> beforeErrorText;
  ListingCapture::Sink header;  // set while a listing is captured and its header is due
  ListingCapture::Sink row;     // set while a listing is captured
  size_t errorTexts = 0;
  bool quiet = false;  // set while a QuietChannels lives
  // A message not yet shown: the lone "Error" that leads the message naming
  // a failed ZIP operation, or a system error text still waiting for its
  // "Code:" line. Shown with what completes it, or before the next text.
  std::string held;
  bool heldAwaitsCode = false;
};

Routing& CurrentRouting() {
  static Routing routing;
  return routing;
}

void WriteAll(FILE* stream, const char* text) {
  std::fwrite(text, 1, std::strlen(text), stream);
  std::fflush(stream);
}

void ShowLine(const std::string& line) {
  Routing& routing = CurrentRouting();
  if (routing.beforeErrorText) routing.beforeErrorText();
  ++routing.errorTexts;
  const std::string shown = "zef: " + line + "\n";
  WriteAll(stderr, shown.c_str());
}

void ShowHeld() {
  Routing& routing = CurrentRouting();
  if (routing.held.empty()) return;
  const std::string held = std::move(routing.held);
  routing.held.clear();
  routing.heldAwaitsCode = false;
  ShowLine(held);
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
  const size_t length = std::strlen(text);
  const bool complete = length > 0 && text[length - 1] == '\n';
  std::string line = SpacedAfterNumber(OneLine(text));
  if (line.empty()) return 0;
  if (!routing.held.empty()) {
    if (!routing.heldAwaitsCode && !complete) {
      ShowHeld();
    } else if (!routing.heldAwaitsCode) {
      // "Error" and the failed operation belong on one line.
      line = routing.held + " " + line;
      routing.held.clear();
    } else {
      ShowHeld();
    }
  }
  if (!complete) {
    // A system error text: its "Code:" line follows on the output channel.
    routing.held = line;
    routing.heldAwaitsCode = true;
    return 0;
  }
  if (IsLoneError(line)) {
    routing.held = line;
    return 0;
  }
  ShowLine(line);
  return 0;
}

// Outside a listing the channel carries only the "Code:" line that ends an
// error message; it belongs with that message, and standard output stays
// the command's own (cat's bytes, list's rows).
int OnOutputText(const char* text) {
  Routing& routing = CurrentRouting();
  if (routing.row) {
    routing.row(text);
    return 0;
  }
  if (routing.quiet) return 0;
  const std::string line = OneLine(text);
  if (line.empty()) return 0;  // the line break in front of "Code:"
  if (routing.heldAwaitsCode) {
    // "System error text: '...' (Code: 20)".
    routing.held += " (" + line + ")";
    ShowHeld();
    return 0;
  }
  ShowHeld();
  ShowLine(line);
  return 0;
}

}  // namespace

void InstallChannelHandlers() {
  set_zefarchiver_error_handler(boost::function1<int, const char*>(&OnErrorText));
  set_zefarchiver_output_handler(boost::function1<int, const char*>(&OnOutputText));
}

size_t ErrorTextCount() { return CurrentRouting().errorTexts; }

void ShowHeldErrorText() { ShowHeld(); }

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
