// Formats catalog messages into one fixed buffer and writes them to a channel.
#ifndef ZEF_REPORTING_MESSAGE_EMITTER_H
#define ZEF_REPORTING_MESSAGE_EMITTER_H

#include <cstdarg>
#include <cstdint>
#include <ostream>

#include "reporting/message_ids.h"

namespace zef {

int RegisterMessageCatalog();
int UnregisterMessageCatalog();

class MessageEmitter {
 public:
  static constexpr uint32_t kBufferSize = 2048;

  // Formats the message with its printf-style arguments (const char* for
  // %s, int for %d), adds a newline and flushes the channel.
  void Emit(std::ostream& channel, uint32_t messageId, ...);
  // The same without the newline.
  void EmitNoNewline(std::ostream& channel, uint32_t messageId, ...);

 private:
  // Registers the catalog on the first call, then formats into text_.
  int Format(uint32_t messageId, va_list args);
  // Writes text_ to channel and flushes it.
  void Write(std::ostream& channel);

  char text_[kBufferSize] = {};
  bool registered_ = false;
  int (*registration_)() = &RegisterMessageCatalog;

  MessageEmitter() = default;
  friend MessageEmitter& GetMessageEmitter();
};

MessageEmitter& GetMessageEmitter();

// The two process-wide channels; each ends in a host-installed handler.
std::ostream& GetErrorStream();
std::ostream& GetOutputStream();

}  // namespace zef

#endif
