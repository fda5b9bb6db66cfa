// Builds with transforms a test supplies, and a source the process may not
// read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "create/archive_check.h"
#include "create/build_helpers.h"
#include "create/test_transforms.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "zefarchiver/writer.h"

namespace zef {
namespace {

using test::Named;
using test::TransformKind;

// These tests run Create with sources that succeed, fail in a transform or cannot be opened, and
// compare the status, the error channel and, where a source cannot be opened, stderr too. Tables
// of cases drive the first two tests, with a fresh writer, context and transform for each row. The
// last test needs a source that the system itself refuses to open, which takes a different setup
// on each platform. A failed build must also leave no file under the archive's name.
const char kBadZeroLength[] =
    "The file \n '%s' \n is empty (zero bytes long). \n\n This file cannot be added to the ZEF "
    "archive because it will cause an error \n when the application or library is run. Add "
    "valid content to this file if\n your application or library requires this file.";

// Puts path in place of the first "%s" and adds the newline that ends a captured message. The
// format must hold a "%s": without one, find returns npos and replace throws.
std::string WithPath(const std::string& format, const std::string& path) {
  std::string text = format;
  text.replace(text.find("%s"), 2, path);
  return text + "\n";
}

// Each row builds one plain file and one file that the rule matches. The call count separates
// refusals made before the transform from those made after it: empty input gives 0 calls whether
// it is accepted or not, while refused empty output gives 1.
TEST(TransformBuildTest, OutcomesOfTheTransform) {
  ZEF_SKIP_WITHOUT_PEERS();
  struct Case {
    const char* what;
    TransformKind kind;
    bool emptyInputOk;
    bool emptyOutputOk;
    std::string contents;
    int32_t status;
    std::string data;     // of the transformed entry
    std::string message;  // format with %s for the source path; "" for none
    int calls;
  } cases[] = {
      {"upper", TransformKind::UpperCase, false, false, "Hello, zef", 0, "HELLO, ZEF", "", 1},
      {"empty output accepted", TransformKind::EmptyOutput, false, true, "x", 0, "", "", 1},
      {"empty output refused", TransformKind::EmptyOutput, false, false, "x", -1, "",
       "Error reading file '%s'", 1},
      {"empty input accepted", TransformKind::UpperCase, true, false, "", 0, "", "", 0},
      {"empty input refused", TransformKind::UpperCase, false, false, "", -1, "", kBadZeroLength,
       0},
      {"failing", TransformKind::Fail, false, false, "x", -1, "", "Error reading file '%s'", 1},
  };
  // The source is "DOC.TXT", so a match needs the second extension in the list and a comparison
  // that ignores case.
  static const std::vector<std::string> kText = {".md", ".txt"};
  for (const Case& c : cases) {
    test::TempDir dir;
    test::WriteFile(dir / "a.bin", "plain");
    // DOS times count in steps of two seconds, so an even second such as 6 comes back unchanged.
    test::SetLocalMtime(dir / "a.bin", 2020, 1, 2, 3, 4, 6);
    test::WriteFile(dir / "DOC.TXT", c.contents);
    test::SetLocalMtime(dir / "DOC.TXT", 2020, 1, 2, 3, 4, 6);
    ZEFEntryMap entries;
    entries[dir / "a.bin"] = Named("a.bin");
    // The backslash must come out as '/' in the archive, hence "doc/DOC.TXT.up" below.
    entries[dir / "DOC.TXT"] = Named("doc\\DOC.TXT");
    // The transform counts through a pointer to this variable, so the count can be read without
    // touching the transform, which the context owns.
    int calls = 0;
    ZEFSourceContext context;
    context.transforms = test::MakeRule(
        &kText, new test::TestTransform(c.kind, ".up", c.emptyInputOk, c.emptyOutputOk, &calls));
    test::ChannelCapture capture;
    const std::string archive = dir / "t.zef";
    std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
    const int64_t before = std::time(nullptr);
    ASSERT_EQ(writer->Create(archive.c_str(), entries, context), c.status) << c.what;
    const int64_t after = std::time(nullptr);
    EXPECT_EQ(calls, c.calls) << c.what;
    EXPECT_EQ(capture.ErrorText(), c.message.empty() ? "" : WithPath(c.message, dir / "DOC.TXT"))
        << c.what;
    if (c.status != 0) {
      EXPECT_FALSE(test::PathExists(archive)) << c.what;
      continue;
    }
    const test::Listing listing = test::ListArchive(archive);
    ASSERT_TRUE(listing.readable) << listing.output;
    ASSERT_EQ(listing.entries.size(), 2u) << listing.output;
    // The transformed entry comes first although "doc/" sorts after "a.bin": the order fits the
    // source paths, where 'D' (0x44) comes before 'a' (0x61).
    EXPECT_EQ(listing.entries[0].name, "doc/DOC.TXT.up") << c.what;
    EXPECT_EQ(listing.entries[0].dataHex, test::Hex(c.data)) << c.what;
    // A transformed entry is dated when it was made, the plain one keeps
    // its file's time.
    const std::string made = listing.entries[0].date;
    // The clock may move on during the build, so the stamp may match its start, its end or one
    // second past the start.
    EXPECT_TRUE(made == test::DosDateText(before) || made == test::DosDateText(after) ||
                made == test::DosDateText(before + 1))
        << c.what << ": " << made;
    EXPECT_EQ(listing.entries[1].name, "a.bin");
    EXPECT_EQ(listing.entries[1].date, "2020-01-02 03:04:06");
    ZEF_EXPECT_UNZIP_ACCEPTS(archive);
  }
}

// Messages about reading name the source as the caller's map holds it;
// all others name it with '/' separators.
TEST(TransformBuildTest, MessagesNameHeldOrConvertedPaths) {
  test::TempDir dir;
  // The sources below are relative paths, so the messages can be compared whole, without the
  // temporary folder's name.
  test::ScopedChdir inside(dir.path());
  test::MakeDirs("in");
  test::WriteFile("in/a.txt", "text");
  test::WriteFile("in/e.txt", "");
  test::WriteFile("in/a.bin", "plain");
#ifndef _WIN32
  ASSERT_EQ(mkfifo("in/p.pipe", 0644), 0);
#endif
  static const std::vector<std::string> kText = {".txt"};
  struct Case {
    const char* source;
    std::string archiveName;
    int32_t status;
    const char* stderrText;
    std::string message;
  } cases[] = {
      {"in\\a.txt", "", -1, "", "Error reading file 'in\\a.txt'\n"},
      {"in\\e.txt", "", -1, "", WithPath(kBadZeroLength, "in\\e.txt")},
#ifndef _WIN32  // no pipes in the file system
      {"in\\p.pipe", "", -102, "\nCOULD NOT OPEN FILE: in/p.pipe!\n",
       "Error opening file 'in/p.pipe' for reading.\n"},
#endif
      // A name longer than its 16-bit length field: the entry is not opened.
      {"in\\a.bin", std::string(65536, 'n'), -102, "", "Error in opening 'in/a.bin' in zipfile\n"},
  };
  // The two ".txt" rows fail with -1: a.txt in the transform, e.txt before it, because empty input
  // is not accepted. The others match no rule and fail with -102. The long name has 65536 bytes,
  // one more than the 65535 that 16 bits can count.
  for (const Case& c : cases) {
    ZEFEntryMap entries;
    entries[c.source] = Named(c.archiveName);
    ZEFSourceContext context;
    context.transforms =
        test::MakeRule(&kText, new test::TestTransform(TransformKind::Fail, "", false, false));
    test::ChannelCapture capture;
    test::StderrCapture stderrText;
    std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
    EXPECT_EQ(writer->Create("m.zef", entries, context), c.status) << c.source;
    EXPECT_EQ(stderrText.Text(), c.stderrText) << c.source;
    EXPECT_EQ(capture.ErrorText(), c.message) << c.source;
    EXPECT_FALSE(test::PathExists("m.zef")) << c.source;
  }
}

// The read is refused by permission bits, which the superuser ignores, so
// the build runs in a child that has given up its privileges.
TEST(TransformBuildTest, UnreadableSourceStopsTheBuild) {
#ifdef _WIN32
  // The Windows form: another handle holds the source open and shares
  // nothing. The system's text follows the user's language.
  test::TempDir dir;
  test::WriteFile(dir / "a.txt", "readable");
  test::WriteFile(dir / "b.txt", "locked");
  const std::string path = dir / "b.txt", archive = dir / "u.zef";
  const HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  test::ChannelCapture capture;
  test::StderrCapture stderrCapture;
  ZEFEntryMap entries;
  entries[dir / "a.txt"] = Named("a.txt");
  entries[path] = Named("b.txt");
  ZEFSourceContext context;
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  const int32_t status = writer->Create(archive.c_str(), entries, context);
  // The handle has to stay open for the whole of Create, or b.txt would be readable. It is closed
  // before the checks, so the temporary folder can be removed afterwards.
  CloseHandle(held);
  EXPECT_EQ(status, -102);
  EXPECT_EQ(stderrCapture.Text(), "\nCOULD NOT OPEN FILE: " + path + "!\n");
  const std::string opening =
      "Error opening file '" + path + "' for reading.\nSystem error text: '";
  // If the captured text is shorter than opening, substr returns all of it and the comparison
  // fails with the text shown.
  EXPECT_EQ(capture.ErrorText().substr(0, opening.size()), opening) << capture.ErrorText();
  EXPECT_FALSE(test::PathExists(archive));
#else
  test::TempDir dir;
  // The child runs as another user and must be able to create files here; otherwise the build
  // could fail on the archive instead of on b.txt.
  chmod(dir.path().c_str(), 0777);
  test::WriteFile(dir / "a.txt", "readable");
  test::WriteFile(dir / "b.txt", "locked");
  chmod((dir / "a.txt").c_str(), 0644);
  chmod((dir / "b.txt").c_str(), 0000);
  const std::string archive = dir / "u.zef";
  // The child hands back a single string, so status, stderr and error channel are joined in it and
  // checked in the parent, where a failed expectation counts for this test.
  const std::string report = test::RunUnprivileged([&] {
    test::ChannelCapture capture;
    test::StderrCapture stderrCapture;
    ZEFEntryMap entries;
    entries[dir / "a.txt"] = Named("a.txt");
    entries[dir / "b.txt"] = Named("b.txt");
    ZEFSourceContext context;
    std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
    const int32_t status = writer->Create(archive.c_str(), entries, context);
    return std::to_string(status) + "\n" + stderrCapture.Text() + "|" + capture.ErrorText();
  });
  if (report == "skip") GTEST_SKIP() << "cannot drop to an unprivileged user";
  const std::string path = dir / "b.txt";
  // The two newlines after -102 have different sources: the first ends the status, the second
  // opens the stderr message. The bar marks where stderr stops and the error channel begins.
  EXPECT_EQ(report, "-102\n\nCOULD NOT OPEN FILE: " + path + "!\n|" + "Error opening file '" +
                        path + "' for reading.\n" + "System error text: 'Permission denied'\n");
  EXPECT_FALSE(test::PathExists(archive));
#endif
}

}  // namespace
}  // namespace zef
