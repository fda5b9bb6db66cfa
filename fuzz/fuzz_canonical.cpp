// Canonicalization of any path under each code page. Input: one byte for
// the code page, then the path. Besides surviving, the canonical form of a
// path that may be canonicalized holds no "." or ".." component that a
// separator follows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "paths/canonical_path.h"
#include "support/canonical_checks.h"
#include "zefarchiver/utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const zef::fuzz::CodePageChoice codePage(data[0]);
  const std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
  (void)zefMakePathCanonical(path);
  if (zef::BeginsWithParent(path)) return 0;
  const std::string canonical = zef::CanonicalPath(path, zef::test::InWork);
  if (zef::test::HasDotComponentBeforeASeparator(canonical)) {
    std::fprintf(stderr, "fuzz_canonical: a dot component survived in '%s'\n", canonical.c_str());
    std::abort();
  }
  return 0;
}
