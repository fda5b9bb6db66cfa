#include "reporting/channel_capture.h"

#include <boost/iostreams/stream_buffer.hpp>
#include <ostream>

#include "reporting/channel_streams.h"
#include "reporting/message_emitter.h"
#include "reporting/puts_fn_device.h"

namespace zef {

// Two streams like the process-wide ones, whose handler appends to pieces.
struct ChannelCapture::Channels {
  struct Kept {
    Kept(std::vector<ChannelPiece>& pieces, bool output)
        : buffer(qv::puts_fn_device([&pieces, output](const char* text) {
                   pieces.push_back(ChannelPiece{output, text});
                   return 0;
                 }),
                 4096),
          stream(&buffer) {}
    boost::iostreams::stream_buffer<qv::puts_fn_device> buffer;
    std::ostream stream;
  };
  // Declared first: the streams flush into it when they go.
  std::vector<ChannelPiece> pieces;
  Kept error{pieces, false};
  Kept output{pieces, true};
};

ChannelCapture::ChannelCapture() : channels_(new Channels) {
  SetThreadChannels(&channels_->error.stream, &channels_->output.stream);
}

ChannelCapture::~ChannelCapture() { SetThreadChannels(nullptr, nullptr); }

std::vector<ChannelPiece> ChannelCapture::Take() {
  channels_->error.stream.flush();
  channels_->output.stream.flush();
  std::vector<ChannelPiece> taken;
  taken.swap(channels_->pieces);
  return taken;
}

void DeliverPieces(const std::vector<ChannelPiece>& pieces) {
  for (const ChannelPiece& piece : pieces) {
    std::ostream& channel = piece.output ? GetOutputStream() : GetErrorStream();
    channel.write(piece.text.data(), static_cast<std::streamsize>(piece.text.size()));
    channel.flush();
  }
}

}  // namespace zef
