// zef over archives built to hurt: counts that no directory can hold,
// entries that share their bytes, sizes that lie. Each
// run is held to 1 GiB of address space, as a user's ulimit -v would hold
// it, so memory set aside for a claim shows as a failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "tools/zef_run.h"

namespace {

using zef::test::BuildZip;
using zef::test::BuildZip64;
using zef::test::HaveProgram;
using zef::test::MakeDeflated;
using zef::test::MakeStored;
using zef::test::PathExists;
using zef::test::RawEntry;
using zef::test::ReadFile;
using zef::test::RunCommand;
using zef::test::RunZef;
using zef::test::ShellQuote;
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

TEST(ZefHostileTest, EntriesThatShareBytesAreRefusedBeforeAnythingIsWritten) {
  // 300 records at one header of deflated zeros: every one would give the
  // whole data again.
  RawEntry zeros = MakeDeflated("zeros", std::string(1 << 20, '\0'));
  // Deflated once, not for every record.
  zeros.payload = zef::test::RawDeflate(zeros.data);
  zeros.crc32 = zef::test::Crc32(zeros.data);
  zeros.uncompressedSize = 1 << 20;
  zeros.data.clear();
  std::vector<RawEntry> entries{zeros};
  for (int i = 1; i < 300; ++i) {
    RawEntry again = entries[0];
    again.name = "zeros" + std::to_string(i);
    again.noLocalHeader = true;
    again.localHeaderOffset = 0;
    entries.push_back(again);
  }
  TempDir dir;
  WriteFile(dir / "A.zip", BuildZip(entries));
  const std::string refused =
      "zef: cannot open 'A.zip': overlapped components, possible zip bomb\n";
  for (const std::string& args :
       {std::string("test A.zip"), std::string("test -v A.zip zeros"),
        std::string("extract -d o A.zip"), std::string("extract A.zip zeros7"),
        std::string("list A.zip"), std::string("cat A.zip zeros")}) {
    SCOPED_TRACE(args);
    const ZefRun run = RunZefLimited(dir, args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, refused);
    EXPECT_EQ(run.out.find("No errors"), std::string::npos) << run.out;
  }
  EXPECT_FALSE(PathExists(dir / "o"));
  EXPECT_FALSE(PathExists(dir / "zeros7"));

  // 100,000 records at one 4-byte entry would make 100,000 files.
  std::vector<RawEntry> many{MakeStored("four", "four")};
  for (int i = 1; i < 100000; ++i) {
    RawEntry again = many[0];
    again.name = "four" + std::to_string(i);
    again.noLocalHeader = true;
    again.localHeaderOffset = 0;
    many.push_back(again);
  }
  WriteFile(dir / "B.zip", zef::test::WithZip64End(BuildZip(many), many.size()));
  for (const std::string& args : {std::string("test B.zip"), std::string("extract -d m B.zip")}) {
    SCOPED_TRACE(args);
    const ZefRun run = RunZefLimited(dir, args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "zef: cannot open 'B.zip': overlapped components, possible zip bomb\n");
  }
  EXPECT_FALSE(PathExists(dir / "m"));
  // unzip refuses it the same way.
  if (HaveProgram("unzip")) {
    const auto peer = RunCommand("unzip -t " + ShellQuote(dir / "A.zip"));
    EXPECT_NE(peer.exitCode, 0);
    EXPECT_NE(peer.output.find("overlapped components"), std::string::npos) << peer.output;
  }
}

TEST(ZefHostileTest, SizesThatLieFailTheEntry) {
  // One byte declared with its CRC, 64 MiB inflated.
  TempDir dir;
  WriteFile(dir / "A.zip", BuildZip({zef::test::MakeOneByteBomb("one", 64 << 20)}));
  const ZefRun tested = RunZefLimited(dir, "test A.zip");
  EXPECT_EQ(tested.exitCode, 1);
  EXPECT_EQ(tested.out,
            "    testing: one                      damaged compressed data\n"
            "1 of 1 entries failed in A.zip.\n");
  const ZefRun extracted = RunZefLimited(dir, "extract -d o A.zip");
  EXPECT_EQ(extracted.exitCode, 1);
  EXPECT_NE(extracted.err.find("damaged compressed data"), std::string::npos) << extracted.err;
  const ZefRun cat = RunZefLimited(dir, "cat A.zip one");
  EXPECT_EQ(cat.exitCode, 1);
  EXPECT_LE(cat.out.size(), 1u);
}

}  // namespace
