// Keeping what one thread sends on the two channels, to hand it on later
// from another thread: a host that extracts on several threads shows each
// entry's messages in entry order, whichever thread wrote them.
#ifndef ZEF_REPORTING_CHANNEL_CAPTURE_H
#define ZEF_REPORTING_CHANNEL_CAPTURE_H

#include <memory>
#include <string>
#include <vector>

namespace zef {

// One delivery of a channel, as the host's handler would have had it.
struct ChannelPiece {
  bool output = false;  // the output channel; else the error channel
  std::string text;
};

// While it lives, what its thread sends on either channel is kept here,
// delivery by delivery, instead of reaching the host. One per thread at a
// time; not nested.
class ChannelCapture {
 public:
  ChannelCapture();
  ~ChannelCapture();
  ChannelCapture(const ChannelCapture&) = delete;
  ChannelCapture& operator=(const ChannelCapture&) = delete;

  // Everything kept so far (pending characters flushed first); the capture
  // starts empty again.
  std::vector<ChannelPiece> Take();

  struct Channels;

 private:
  std::unique_ptr<Channels> channels_;
};

// Hands the pieces to the channels of the calling thread, each as its own
// delivery, in order.
void DeliverPieces(const std::vector<ChannelPiece>& pieces);

}  // namespace zef

#endif
