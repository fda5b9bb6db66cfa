// Linked into every test program on Windows. Under Wine the user's UI
// language follows LANG, and in the Japanese run the library would speak
// Japanese; the tests compare the English texts unless they choose a
// message locale themselves.
#include <gtest/gtest.h>

#include "platform/message_locale.h"

namespace {

class EnglishMessages : public testing::Environment {
 public:
  void SetUp() override { zef::SetMessageLocaleOverride("C"); }
};

[[maybe_unused]] const testing::Environment* const kEnglishMessages =
    testing::AddGlobalTestEnvironment(new EnglishMessages);

}  // namespace
