// zef over archives built to hurt: counts that no directory can hold. Each
// run is held to 1 GiB of address space, as a user's ulimit -v would hold
// it, so memory set aside for a claim shows as a failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "tools/zef_run.h"

namespace {

using zef::test::BuildZip64;
using zef::test::MakeStored;
using zef::test::ReadFile;
using zef::test::RunZef;
using zef::test::TempDir;
using zef::test::WriteFile;
using zef::test::ZefRun;
using zef::test::Zip64Layout;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// zef with args in dir, within 1 GiB of address space (not under the
// address sanitizer, whose shadow memory needs more than any such limit).
ZefRun RunZefLimited(const TempDir& dir, const std::string& args) {
  return RunZef(dir, args, "", kAddressSanitizer ? "" : "ulimit -v 1048576 &&");
}

TEST(ZefHostileTest, ACountNoDirectoryCanHoldIsNotBelieved) {
  for (const uint64_t claimed : {UINT64_MAX, uint64_t{1} << 32, uint64_t{1} << 36}) {
    SCOPED_TRACE(claimed);
    TempDir dir;
    Zip64Layout layout;
    layout.entries = claimed;
    WriteFile(dir / "A.zip", BuildZip64({MakeStored("a.txt", "hello\n")}, layout));
    const std::string warning = "zef: A.zip: warning: the end record claims " +
                                std::to_string(claimed) +
                                " entries; the directory has room for 1\n";

    const ZefRun tested = RunZefLimited(dir, "test A.zip");
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    EXPECT_EQ(tested.err, warning);
    EXPECT_EQ(tested.out, "No errors detected in compressed data of A.zip.\n");

    const ZefRun extracted = RunZefLimited(dir, "extract -d o A.zip a.txt");
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(extracted.err, warning);
    EXPECT_EQ(ReadFile(dir / "o/a.txt"), "hello\n");

    for (const std::string& args :
         {std::string("list A.zip"), std::string("extract -d p A.zip"),
          std::string("extract -d q A.zip '*.txt' -x b"), std::string("cat A.zip a.txt")}) {
      SCOPED_TRACE(args);
      const ZefRun run = RunZefLimited(dir, args);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.err, warning);
    }
  }
}

}  // namespace
