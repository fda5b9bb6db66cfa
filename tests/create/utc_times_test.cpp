// The writer's UTC times: off as made (the entries carry the local DOS time
// alone), on they add the extended timestamp that keeps a time exact across
// time zones.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/time.h>
#include <unistd.h>
#endif

#include <ctime>
#include <memory>
#include <string>

#include "create/archive_check.h"
#include "create/build_helpers.h"
#include "support/test_support.h"
#include "zefarchiver/reader.h"
#include "zefarchiver/writer.h"

namespace zef {
namespace {

using test::Named;

TEST(UtcTimesTest, OffUnlessTurnedOn) {
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  EXPECT_FALSE(writer->GetStoreUtcTimes());
  writer->SetStoreUtcTimes(true);
  EXPECT_TRUE(writer->GetStoreUtcTimes());
  writer->SetStoreUtcTimes(false);
  EXPECT_FALSE(writer->GetStoreUtcTimes());
}

#ifndef _WIN32  // sets TZ and makes links; the peers run on the Linux side
// A file, a folder and a link, as Python sees the extra field of each
// entry: nothing without UTC times, the 0x5455 block with the source's own
// time with them.
TEST(UtcTimesTest, EveryEntryWithASourceTimeGetsTheBlock) {
  test::TempDir dir;
  test::MakeDirs(dir / "folder");
  test::WriteFile(dir / "file.txt", "data");
  ASSERT_EQ(symlink("file.txt", (dir / "link").c_str()), 0);
  const struct {
    const char* name;
    std::time_t utc;
  } sources[] = {{"file.txt", 1589710831}, {"folder", 1262304000}, {"link", 946684800}};
  ZEFEntryMap entries;
  for (const auto& source : sources) {
    const timeval times[2] = {{source.utc, 0}, {source.utc, 0}};
    ASSERT_EQ(lutimes((dir / source.name).c_str(), times), 0);
    entries[dir / source.name] = Named(source.name);
  }
  for (const bool utc : {false, true}) {
    SCOPED_TRACE(utc ? "UTC times on" : "UTC times off");
    const std::string archive = dir / (utc ? "on.zef" : "off.zef");
    std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
    writer->SetStoreLinks(true);
    writer->SetStoreUtcTimes(utc);
    ZEFSourceContext context;
    ASSERT_EQ(writer->Create(archive.c_str(), entries, context), 0);
    const test::CommandResult extras = test::RunCommand(
        "python3 -c \"import sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename, i.extra.hex())\" " +
        test::ShellQuote(archive));
    std::string expected;
    for (const auto& source : sources) {
      char block[32] = "";
      const auto t = static_cast<uint32_t>(source.utc);
      if (utc) {
        std::snprintf(block, sizeof block, "5554050001%02x%02x%02x%02x", t & 0xFF, (t >> 8) & 0xFF,
                      (t >> 16) & 0xFF, t >> 24);
      }
      expected += std::string(source.name) + (std::string(source.name) == "folder" ? "/" : "") +
                  " " + block + "\n";
    }
    EXPECT_EQ(extras.output, expected);
    EXPECT_TRUE(test::UnzipAccepts(archive));
  }
}

// Built in UTC, extracted in Tokyo: with UTC times every file has its own
// time; with the DOS time alone it is nine hours off.
TEST(UtcTimesTest, ExactInAnotherTimeZone) {
  test::TempDir dir;
  const std::string source = dir / "f.txt";
  test::WriteFile(source, "f");
  const std::time_t stamp = 1589710831;  // odd: the DOS time would lose a second too
  const timeval times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(utimes(source.c_str(), times), 0);
  ZEFEntryMap entries;
  entries[source] = Named("f.txt");
  for (const bool utc : {false, true}) {
    SCOPED_TRACE(utc ? "UTC times on" : "UTC times off");
    const std::string archive = dir / (utc ? "on.zef" : "off.zef");
    {
      test::ScopedTimeZone zone("UTC0");
      std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
      writer->SetStoreUtcTimes(utc);
      ZEFSourceContext context;
      ASSERT_EQ(writer->Create(archive.c_str(), entries, context), 0);
    }
    const std::string out = dir / (utc ? "on" : "off");
    test::MakeDirs(out);
    {
      test::ScopedTimeZone zone("JST-9");
      test::ScopedChdir inside(out);
      ASSERT_TRUE(zefExtractZipFile(archive.c_str()));
    }
    EXPECT_EQ(test::MtimeOf(out + "/f.txt"), utc ? stamp : stamp - 1 - 9 * 3600);
  }
}
#endif

}  // namespace
}  // namespace zef
