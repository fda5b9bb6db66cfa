#include "channels.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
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

// A catalog text as one line: every line break, with the blanks around it,
// becomes one space, and blanks at either end go.
std::string OneLine(const std::string& text) {
  std::string line;
  bool pendingSpace = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      pendingSpace = true;
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
      while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) ++i;
      continue;
    }
    if (pendingSpace && !line.empty()) line += ' ';
    pendingSpace = false;
    line += c;
  }
  const size_t first = line.find_first_not_of(" \t");
  const size_t last = line.find_last_not_of(" \t");
  return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

// The status number written in front of a message reads "-102 with ...",
// not "-102with ...".
std::string SpacedAfterNumber(const std::string& line) {
  size_t digits = line.compare(0, 1, "-") == 0 ? 1 : 0;
  const size_t start = digits;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  if (digits == start || digits >= line.size() || line[digits] == ' ') return line;
  return line.substr(0, digits) + " " + line.substr(digits);
}

// The catalog's "Error" that leads the name of a failed ZIP operation, in
// English and in Japanese (UTF-8 and Shift_JIS).
bool IsLoneError(const std::string& line) {
  return line == "Error" || line == "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC" ||
         line == "\x83\x47\x83\x89\x81\x5B";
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
