// Many generated paths, built from the bytes that matter to the path code,
// checked for what must hold of every input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "paths/canonical_path.h"
#include "paths/code_page_scope.h"
#include "paths/folder_walk.h"
#include "paths/path_containment.h"
#include "paths/path_string.h"
#include "platform/native_path.h"
#include "support/canonical_checks.h"

namespace zef {
namespace {

using test::CodePageScope;
using test::HasDotComponentBeforeASeparator;
using test::InWork;

// A fixed sequence, so a failure names the same input on every run.
class Generator {
 public:
  std::string Next() {
    static const char kBytes[] = {'\\', '/', '.', '.',    ' ',    '\t',
                                  'a',  'B', ':', '\x83', '\x5C', '\x40'};
    std::string text;
    const size_t length = Draw() % 12;
    for (size_t i = 0; i < length; ++i) text += kBytes[Draw() % sizeof kBytes];
    return text;
  }

 private:
  uint64_t Draw() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t state_ = 4;
};

// The normalizer's four steps as repeated searches and erases, the form they
// are defined in.
class StepByStep : public pvMBCSSafeString {
 public:
  static constexpr const char* kBlanks = " \t\v\b\n\r\f";
  explicit StepByStep(const std::string& text) { text_ = text; }
  std::string Normalized() {
    if (text_.find('/') != std::string::npos && !text_.empty()) {
      for (size_t pos = 0; pos < size();) {
        const size_t found = find('\\', pos);
        if (found == npos) break;
        text_[found] = '\\';
        pos = found + 1;
      }
    }
    if (text_.find("\\\\") != std::string::npos && size() > 1) {
      for (size_t pos = 1; pos < size();) {
        const size_t found = find("\\\\", 2, pos);
        if (found == npos) break;
        text_.erase(found, 1);
        pos = found;
      }
    }
    const size_t first = find_first_not_of(kBlanks);
    text_.erase(0, first == npos ? size() : first);
    if (!text_.empty() && std::strchr(kBlanks, text_.back()) != nullptr) {
      const size_t last = find_last_not_of(kBlanks);
      size_t end = last == npos ? 0 : last + 1;
      if (last != npos && pvIsMultiByteLead(static_cast<unsigned char>(text_[last]))) ++end;
      text_.erase(std::min(end, size()));
    }
    return text_;
  }
};

void CheckPathString(const std::string& input) {
  const PathString path(input.c_str());
  // Normalizing a normalized text changes nothing.
  const PathString again(path.c_str());
  EXPECT_EQ(again.str(), path.str()) << input;
  // The components lie inside the text, none is empty, and they end.
  size_t count = 0;
  for (auto it = path.begin(); it != path.end(); ++it) {
    ASSERT_LT(++count, path.size() + 2) << input;
    ASSERT_GE(it.data(), path.c_str());
    ASSERT_LE(it.data() + it.length(), path.c_str() + path.size()) << input;
    EXPECT_GT(it.length(), 0u) << input;
  }
  // Walk prefixes never shrink (a blank component adds nothing).
  size_t previous = 0;
  WalkFolderPrefixes(path, [&](const PathString& prefix) {
    EXPECT_GE(prefix.size(), previous) << input;
    EXPECT_LE(prefix.size(), path.size() + 1) << input;
    previous = prefix.size();
    return true;
  });
}

TEST(PathPropertiesTest, GeneratedPaths) {
  for (int codePage : {0, 932}) {
    CodePageScope cp(codePage);
    Generator generator;
    for (int i = 0; i < 20000; ++i) {
      const std::string input = generator.Next();
      CheckPathString(input);
      // The one-pass steps agree with the step-by-step definition.
      EXPECT_EQ(PathString(input.c_str()).str(), StepByStep(input).Normalized()) << input;
      const std::string canonical = CanonicalPath(input, InWork);
      EXPECT_FALSE(HasDotComponentBeforeASeparator(canonical)) << input << " -> " << canonical;
      // A path the containment rule accepts has no ".." the file system sees.
      if (StaysBelowItsStart(input)) {
        const std::string native = NativePath(input.c_str());
        EXPECT_EQ(("/" + native + "/").find("/../"), std::string::npos) << input;
        EXPECT_NE(native.rfind('/', 0), 0u) << input;
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace zef
