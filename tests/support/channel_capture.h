// Collects what the library delivers on its two channels while the object
// lives; afterwards both channels ignore their text again.
#ifndef ZEF_TESTS_SUPPORT_CHANNEL_CAPTURE_H
#define ZEF_TESTS_SUPPORT_CHANNEL_CAPTURE_H

#include <string>
#include <vector>

#include "zefarchiver/handlers.h"

namespace zef::test {

class ChannelCapture {
 public:
  ChannelCapture() {
    set_zefarchiver_error_handler([this](const char* text) {
      errors_.emplace_back(text);
      return 0;
    });
    set_zefarchiver_output_handler([this](const char* text) {
      outputs_.emplace_back(text);
      return 0;
    });
  }
  ~ChannelCapture() {
    set_zefarchiver_error_handler(&Ignore);
    set_zefarchiver_output_handler(&Ignore);
  }
  ChannelCapture(const ChannelCapture&) = delete;
  ChannelCapture& operator=(const ChannelCapture&) = delete;

  // One element per delivery, in order.
  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<std::string>& outputs() const { return outputs_; }
  // Every delivery joined.
  std::string ErrorText() const { return Joined(errors_); }
  std::string OutputText() const { return Joined(outputs_); }
  void Clear() {
    errors_.clear();
    outputs_.clear();
  }

 private:
  static int Ignore(const char*) { return 0; }
  static std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += part;
    return text;
  }

  std::vector<std::string> errors_;
  std::vector<std::string> outputs_;
};

}  // namespace zef::test

#endif
