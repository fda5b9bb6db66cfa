// A host that knows only the public headers and the shared library builds
// an archive through the writer interface with a transform of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "create/archive_check.h"
#include "create/test_transforms.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "zefarchiver/writer.h"

namespace {

// Two builds go through the public interface alone: one through Create with a context that carries
// a host-made transform, one through OpenWithSettings and zefCreateZipFile. The first test reads
// its archive back and checks names and bytes, so it shows both that the transform ran and that an
// unmatched file stayed as it was. The second checks that a refusal reaches the error channel as
// text as well as a status.
TEST(HostTransformTest, TransformSuppliedThroughThePublicInterface) {
  ZEF_SKIP_ON_WINDOWS("the peers (python3, unzip) run on the Linux side");
  zef::test::TempDir dir;
  zef::test::WriteFile(dir / "notes.txt", "shout this");
  zef::test::WriteFile(dir / "plain.bin", "as is");
  static const std::vector<std::string> kText = {".txt"};
  ZEFEntryMap entries;
  entries[dir / "notes.txt"].archiveName = "notes.txt";
  entries[dir / "plain.bin"].archiveName = "plain.bin";
  entries[dir / "notes.txt"].param.SetText("owned", 1);

  // The context deletes the rule and the transform, so this raw pointer is good only while context
  // lives, and nothing here frees it.
  auto* transform =
      new zef::test::TestTransform(zef::test::TransformKind::UpperCase, ".loud", false, false);
  ZEFSourceContext context;
  context.transforms = zef::test::MakeRule(&kText, transform);
  const std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  // No extension is given: the writer adds ".zef", so the listing below opens "host.zef".
  const std::string archive = dir / "host";
  ASSERT_EQ(writer->Create(archive.c_str(), entries, context), 0);
  EXPECT_EQ(transform->lastParamText, "owned");

  const zef::test::Listing listing = zef::test::ListArchive(archive + ".zef");
  ASSERT_TRUE(listing.readable) << listing.output;
  ASSERT_EQ(listing.entries.size(), 2u) << listing.output;
  // The suffix goes after the whole name, so "notes.txt" becomes "notes.txt.loud".
  EXPECT_EQ(listing.entries[0].name, "notes.txt.loud");
  EXPECT_EQ(listing.entries[0].dataHex, zef::test::Hex("SHOUT THIS"));
  EXPECT_EQ(listing.entries[1].name, "plain.bin");
  EXPECT_EQ(listing.entries[1].dataHex, zef::test::Hex("as is"));
}

TEST(HostTransformTest, FailuresReachTheHostsHandler) {
  ZEF_SKIP_ON_WINDOWS("the peers (python3, unzip) run on the Linux side");
  zef::test::TempDir dir;
  zef::test::WriteFile(dir / "x", "x");
  zef::test::WriteFile(dir / "taken.zef", "old");
  zef::test::ChannelCapture capture;
  const std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  EXPECT_EQ(writer->OpenWithSettings((dir / "taken").c_str(), false, 9), -102);
  // The / operator binds tighter than +, so the path is joined before the message is put together.
  EXPECT_EQ(capture.ErrorText(), "The file '" + dir / "taken.zef" +
                                     "' already exists and overwrite is not enabled. Stopping.\n");
  const std::string source = dir / "x";
  const char* sources[] = {source.c_str()};
  const char* names[] = {"x"};
  EXPECT_TRUE(zefCreateZipFile((dir / "one-call").c_str(), sources, names, 1));
  EXPECT_TRUE(zef::test::UnzipAccepts(dir / "one-call.zef"));
}

}  // namespace
