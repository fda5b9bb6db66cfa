#include "reporting/message_emitter.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

#include "hxpv/hx_messages.h"

namespace zef {

MessageEmitter& GetMessageEmitter() {
  // Trivially destructible: it stays usable until the process ends.
  static MessageEmitter emitter;
  return emitter;
}

int MessageEmitter::Format(uint32_t messageId, va_list args) {
  if (!registered_ && registration_ != nullptr) {
    registration_();
    registered_ = true;
  }
  return hx_vsprintm(hxGetMessageContext(), text_, kBufferSize, messageId, args);
}

void MessageEmitter::Write(std::ostream& channel) {
  channel.write(text_, static_cast<std::streamsize>(std::strlen(text_)));
  channel.flush();
}

namespace {

// One text buffer for every thread that reports: one message at a time.
std::mutex& EmitterLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void MessageEmitter::Emit(std::ostream& channel, uint32_t messageId, ...) {
  std::lock_guard<std::mutex> hold(EmitterLock());
  va_list args;
  va_start(args, messageId);
  const int length = Format(messageId, args);
  va_end(args);
  if (length <= 0) return;
  // The newline and the terminator stay inside the buffer, taking the place
  // of the text's last byte when it fills the buffer.
  size_t end = std::strlen(text_);
  if (end > kBufferSize - 2) end = kBufferSize - 2;
  text_[end] = '\n';
  text_[end + 1] = '\0';
  Write(channel);
}

void MessageEmitter::EmitNoNewline(std::ostream& channel, uint32_t messageId, ...) {
  std::lock_guard<std::mutex> hold(EmitterLock());
  va_list args;
  va_start(args, messageId);
  Format(messageId, args);
  va_end(args);
  Write(channel);
}

}  // namespace zef
