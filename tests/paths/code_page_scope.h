// Runs a test under a chosen code page without installing a locale.
#ifndef ZEF_TESTS_PATHS_CODE_PAGE_SCOPE_H
#define ZEF_TESTS_PATHS_CODE_PAGE_SCOPE_H

#include "platform/code_page.h"

namespace zef::test {

class CodePageScope {
 public:
  explicit CodePageScope(int codePage) { SetCodePageOverride(codePage); }
  ~CodePageScope() { SetCodePageOverride(-1); }
  CodePageScope(const CodePageScope&) = delete;
  CodePageScope& operator=(const CodePageScope&) = delete;
};

}  // namespace zef::test

#endif
