// Where the library's two channels end up in the tool: catalog messages on
// standard error, and so the rest of the output channel, except the
// listing's header and rows while a command captures them.
#ifndef ZEF_TOOLS_CHANNELS_H
#define ZEF_TOOLS_CHANNELS_H

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace zef::tool {

// Installs the tool's handlers on both channels.
void InstallChannelHandlers();

// How many texts have reached standard error from the error channel.
size_t ErrorTextCount();

// Catalog messages reach standard error one line each, behind "zef: ". A
// message that waits for the text completing it (a lone "Error" before the
// failed operation, a system error text before its code) is shown now.
void ShowHeldErrorText();

// Called before a catalog message reaches standard error, so that a
// progress line can make room for it.
void SetBeforeErrorText(std::function<void()> hook);

// While it lives, hook runs before each catalog message reaches standard
// error (a progress line makes room for it).
class BeforeErrorText {
 public:
  explicit BeforeErrorText(std::function<void()> hook) { SetBeforeErrorText(std::move(hook)); }
  ~BeforeErrorText() { SetBeforeErrorText(nullptr); }
  BeforeErrorText(const BeforeErrorText&) = delete;
  BeforeErrorText& operator=(const BeforeErrorText&) = delete;
};

// While it lives, the listing goes where the command wants it: the header
// (which the library sends on the error channel) and every row are handed
// to the given functions. Every other error text still reaches standard
// error.
class ListingCapture {
 public:
  using Sink = std::function<void(const std::string&)>;
  ListingCapture(Sink header, Sink row);
  ~ListingCapture();
  ListingCapture(const ListingCapture&) = delete;
  ListingCapture& operator=(const ListingCapture&) = delete;
};

// While it lives, nothing reaches standard error from either channel: for
// an attempt whose failure the command handles in another way.
class QuietChannels {
 public:
  QuietChannels();
  ~QuietChannels();
  QuietChannels(const QuietChannels&) = delete;
  QuietChannels& operator=(const QuietChannels&) = delete;
};

}  // namespace zef::tool

#endif
