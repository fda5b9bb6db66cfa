#include "reporting/channels.h"

#include <boost/iostreams/stream_buffer.hpp>
#include <ostream>

#include "reporting/channel_streams.h"
#include "reporting/message_emitter.h"
#include "reporting/puts_fn_device.h"

namespace zef {
namespace {

constexpr std::streamsize kChannelBufferSize = 4096;

int IgnoreText(const char*) { return 0; }

// A stream over a buffer of up to 4096 pending characters, delivered to the
// device on every flush, when full, and when the channel is destroyed.
struct Channel {
  Channel() : buffer(qv::puts_fn_device(&IgnoreText), kChannelBufferSize), stream(&buffer) {}

  boost::iostreams::stream_buffer<qv::puts_fn_device> buffer;
  std::ostream stream;
};

// Both channels exist from load until unload, before any entry point runs.
Channel error_channel;
Channel output_channel;

// A thread whose messages are kept for later (ChannelCapture) writes here.
thread_local std::ostream* thread_error = nullptr;
thread_local std::ostream* thread_output = nullptr;

}  // namespace

std::ostream& GetErrorStream() {
  return thread_error != nullptr ? *thread_error : error_channel.stream;
}
std::ostream& GetOutputStream() {
  return thread_output != nullptr ? *thread_output : output_channel.stream;
}

void SetThreadChannels(std::ostream* error, std::ostream* output) {
  thread_error = error;
  thread_output = output;
}

void SetErrorHandler(const ChannelHandler& handler) { error_channel.buffer->set_handler(handler); }
void SetOutputHandler(const ChannelHandler& handler) {
  output_channel.buffer->set_handler(handler);
}

}  // namespace zef
