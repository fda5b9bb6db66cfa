// The one extraction engine seen through both reader interfaces: the same
// failing or hostile entry gives matching statuses through UnzipDriver and
// the entries interface, the same messages where the entries interface
// reports, and none at all when its archive is opened quiet.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extract/unzip_driver.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zefarchiver/entries.h"
#include "zip/interface_status.h"

namespace zef {
namespace {

using test::BuildZip;
using test::MakeStored;
using test::RawEntry;
using test::TempDir;

using ArchivePtr = std::unique_ptr<zef_archive, void (*)(zef_archive*)>;

RawEntry WithCrc(RawEntry entry, uint32_t crc) {
  entry.crc32 = crc;
  return entry;
}

RawEntry WithFlags(RawEntry entry, uint16_t flags) {
  entry.flags = flags;
  return entry;
}

RawEntry WithMethod(RawEntry entry, uint16_t method) {
  entry.method = method;
  return entry;
}

RawEntry WithLocalName(RawEntry entry, const std::string& localName) {
  entry.localName = localName;
  return entry;
}

// The deflate stream loses its second half: the data ends before its size.
RawEntry CutShort(const std::string& name, const std::string& data) {
  RawEntry cut = test::MakeDeflated(name, data);
  const std::string whole = test::RawDeflate(data);
  cut.payload = whole.substr(0, whole.size() / 2);
  return cut;
}

#ifndef _WIN32
RawEntry Link(const std::string& name, const std::string& target) {
  return MakeStored(name, target, 0120777);
}
#endif

// The errno of a file that cannot take a folder's name: Linux says so at
// once; Windows refuses the rename with its own number.
#ifdef _WIN32
constexpr int kFolderInTheWay = -1;
#else
constexpr int kFolderInTheWay = EISDIR;
#endif

struct Case {
  const char* what;
  RawEntry entry;
  // Made in the extraction folder before the entry is extracted.
  std::function<void(const std::string& out)> prepare;
  int32_t readerStatus;  // UnzipDriver's ExtractAll
  int entriesStatus;     // zef_entry_extract
  int systemError;       // zef_entry_extract's, -1 for any but 0 (the
                         // system's own number); 0 where no call failed
  // The entries interface reports the same messages as the reader (a
  // failure while writing, or of a file's data), or none (a refusal of the
  // entry itself).
  bool entriesReport;
};

std::vector<Case> Cases() {
  const std::string text = test::PatternData(20000, 7);
  std::vector<Case> cases = {
      {"a file", MakeStored("a.txt", "alpha"), nullptr, kInterfaceOk, ZEF_OK, 0, true},
      {"a name leading out", MakeStored("../evil.txt", "x"), nullptr,
       UNZIPDRIVER_CANNOT_OPEN_TARGET, ZEF_ERR_NAME, 0, false},
      {"an absolute name", MakeStored("/abs.txt", "x"), nullptr, UNZIPDRIVER_CANNOT_OPEN_TARGET,
       ZEF_ERR_NAME, 0, false},
      {"a CRC that differs", WithCrc(MakeStored("c.txt", "crc"), 1), nullptr,
       InterfaceStatus(ZipStatus::kCrcError), ZEF_ERR_CRC, 0, true},
      {"deflated data cut short", CutShort("s.bin", text), nullptr,
       InterfaceStatus(ZipStatus::kShortData), ZEF_ERR_SHORT_DATA, 0, true},
      {"a local name of another file", WithLocalName(MakeStored("n.txt", "n"), "m.txt"), nullptr,
       InterfaceStatus(ZipStatus::kBadArchive), ZEF_ERR_BAD_ENTRY, 0, true},
      {"a folder where the file goes", MakeStored("d.txt", "d"),
       [](const std::string& out) { test::MakeDirs(out + "/d.txt"); },
       UNZIPDRIVER_CANNOT_OPEN_TARGET, ZEF_ERR_WRITE, kFolderInTheWay, true},
      {"a file where a folder of the path goes", MakeStored("f/inner.txt", "i"),
       [](const std::string& out) { test::WriteFile(out + "/f", "a file"); },
       UNZIPDRIVER_CANNOT_OPEN_TARGET, ZEF_ERR_WRITE, -1, true},
  };
  // The reader takes a name up to its zero byte, as a C string; the
  // entries interface refuses it.
  cases.push_back({"a name with a zero byte", MakeStored(std::string("z\0.txt", 6), "z"), nullptr,
                   kInterfaceOk, ZEF_ERR_NAME, 0, false});
  // The entries interface refuses these from the central record before
  // the engine sees them; the reader finds them at the local header.
  cases.push_back({"encrypted", WithFlags(MakeStored("e.txt", "e"), 1), nullptr,
                   InterfaceStatus(ZipStatus::kBadArchive), ZEF_ERR_ENCRYPTED, 0, false});
  cases.push_back({"an unknown method", WithMethod(MakeStored("m.txt", "m"), 12), nullptr,
                   InterfaceStatus(ZipStatus::kBadArchive), ZEF_ERR_METHOD, 0, false});
#ifndef _WIN32
  cases.push_back({"a link leading out", Link("l", "../../x"), nullptr,
                   UNZIPDRIVER_CANNOT_OPEN_TARGET, ZEF_ERR_LINK_TARGET, 0, false});
  cases.push_back({"a link target of 4096 bytes", Link("long", std::string(4096, 'a')), nullptr,
                   UNZIPDRIVER_CANNOT_OPEN_TARGET, ZEF_ERR_LINK_TARGET, 0, false});
  cases.push_back({"a link whose target fails its CRC", WithCrc(Link("l", "t"), 1), nullptr,
                   InterfaceStatus(ZipStatus::kCrcError), ZEF_ERR_CRC, 0, false});
  cases.push_back({"a link in the path", MakeStored("via/x.txt", "x"),
                   [](const std::string& out) {
                     test::MakeDirs(out + "/../elsewhere");
                     ASSERT_EQ(symlink("../elsewhere", (out + "/via").c_str()), 0);
                   },
                   UNZIPDRIVER_CANNOT_OPEN_TARGET, ZEF_ERR_WRITE, 0, true});
  cases.push_back({"a link where a folder stands", Link("dir", "a.txt"),
                   [](const std::string& out) { test::MakeDirs(out + "/dir"); },
                   UNZIPDRIVER_CANNOT_OPEN_TARGET, ZEF_ERR_WRITE, 0, true});
#endif
  return cases;
}

// The text with the extraction folder's path written as <out>.
std::string WithoutFolder(std::string text, const std::string& out) {
  for (size_t at = text.find(out); at != std::string::npos; at = text.find(out, at)) {
    text.replace(at, out.size(), "<out>");
  }
  return text;
}

struct Seen {
  int status = 0;
  int systemError = 0;
  std::string errors;
  std::string outputs;
};

Seen ThroughTheReader(const Case& c, const TempDir& dir) {
  const std::string out = dir / "reader";
  test::MakeDirs(out);
  if (c.prepare) c.prepare(out);
  test::WriteFile(dir / "reader.zip", BuildZip({c.entry}));
  Seen seen;
  test::ChannelCapture capture;
  UnzipDriver driver(true, true);
  EXPECT_EQ(driver.OpenInFolder((dir / "reader.zip").c_str(), (out + "/").c_str(), true, true),
            kInterfaceOk);
  seen.status = driver.ExtractAll(true);
  seen.errors = WithoutFolder(capture.ErrorText(), out);
  seen.outputs = WithoutFolder(capture.OutputText(), out);
  return seen;
}

Seen ThroughTheEntries(const Case& c, const TempDir& dir, const std::string& name, bool quiet) {
  const std::string out = dir / name;
  test::MakeDirs(out);
  if (c.prepare) c.prepare(out);
  test::WriteFile(dir / (name + ".zip"), BuildZip({c.entry}));
  zef_open_options options{};
  options.quiet = quiet ? 1 : 0;
  zef_archive* opened = nullptr;
  EXPECT_EQ(zef_open_with_options((dir / (name + ".zip")).c_str(), &options, &opened, nullptr),
            ZEF_OK);
  ArchivePtr archive(opened, zef_close);
  zef_extract_options extract{};
  extract.folder = out.c_str();
  Seen seen;
  test::ChannelCapture capture;
  seen.status = zef_entry_extract(archive.get(), 0, &extract, &seen.systemError);
  archive.reset();
  seen.errors = WithoutFolder(capture.ErrorText(), out);
  seen.outputs = WithoutFolder(capture.OutputText(), out);
  return seen;
}

TEST(ExtractorTest, TheSameEntryGivesMatchingOutcomesThroughBothInterfaces) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Seen reader = ThroughTheReader(c, dir);
    EXPECT_EQ(reader.status, c.readerStatus);
    EXPECT_EQ(reader.errors.empty(), c.readerStatus == kInterfaceOk) << reader.errors;

    const Seen entries = ThroughTheEntries(c, dir, "entries", false);
    EXPECT_EQ(entries.status, c.entriesStatus) << zef_status_text(entries.status);
    if (c.systemError < 0) {
      EXPECT_NE(entries.systemError, 0);
    } else {
      EXPECT_EQ(entries.systemError, c.systemError);
    }
    EXPECT_EQ(entries.errors, c.entriesReport ? reader.errors : "");
    EXPECT_EQ(entries.outputs, c.entriesReport ? reader.outputs : "");

    const Seen quiet = ThroughTheEntries(c, dir, "quiet", true);
    EXPECT_EQ(quiet.status, entries.status);
    EXPECT_EQ(quiet.systemError, entries.systemError);
    EXPECT_EQ(quiet.errors, "");
    EXPECT_EQ(quiet.outputs, "");
    // What lands on disk does not depend on what is said.
    EXPECT_EQ(test::NamesIn(dir / "quiet"), test::NamesIn(dir / "entries"));
  }
}

#ifndef _WIN32
TEST(ExtractorTest, AQuietArchiveAsksNothingOnStandardInputAndKeepsTheFile) {
  TempDir dir;
  test::WriteFile(dir / "t.zip", BuildZip({MakeStored("a.txt", "new"), MakeStored("b.txt", "b")}));
  const std::string out = dir / "out";
  test::MakeDirs(out);
  test::WriteFile(out + "/a.txt", "old");
  // An answer waits on standard input; a quiet archive leaves it there.
  test::WriteFile(dir / "answers", "y\n");
  FILE* answers = std::freopen((dir / "answers").c_str(), "r", stdin);
  ASSERT_NE(answers, nullptr);
  zef_open_options options{};
  options.quiet = 1;
  zef_archive* opened = nullptr;
  ASSERT_EQ(zef_open_with_options((dir / "t.zip").c_str(), &options, &opened, nullptr), ZEF_OK);
  ArchivePtr archive(opened, zef_close);
  zef_extract_options extract{};
  extract.folder = out.c_str();
  extract.existing = ZEF_EXISTING_ASK;
  test::ChannelCapture capture;
  int error = -1;
  EXPECT_EQ(zef_entry_extract(archive.get(), 0, &extract, &error), ZEF_KEPT);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(zef_entry_extract(archive.get(), 1, &extract, &error), ZEF_OK);
  EXPECT_EQ(capture.ErrorText(), "");
  EXPECT_EQ(capture.OutputText(), "");
  EXPECT_EQ(test::ReadFile(out + "/a.txt"), "old");
  EXPECT_EQ(test::ReadFile(out + "/b.txt"), "b");
  char answer[2] = {};
  EXPECT_EQ(std::scanf("%1s", answer), 1);
  EXPECT_EQ(answer[0], 'y');
}
#endif

TEST(ExtractorTest, AQuietArchiveExtractsManyEntriesWithoutAMessage) {
  TempDir dir;
  test::WriteFile(dir / "t.zip",
                  BuildZip({MakeStored("a.txt", "a"), WithCrc(MakeStored("b.txt", "b"), 1),
                            MakeStored("c/d.txt", "d")}));
  const std::string out = dir / "out";
  zef_open_options options{};
  options.quiet = 1;
  zef_extract_options extract{};
  extract.folder = out.c_str();
  struct Outcome {
    uint64_t index;
    int status;
  };
  std::vector<Outcome> outcomes;
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    outcomes.clear();
    test::ChannelCapture capture;
    EXPECT_EQ(zef_extract_entries(
                  (dir / "t.zip").c_str(), &options, nullptr, 3, &extract, threads,
                  [](void* context, uint64_t index, int status, int) {
                    static_cast<std::vector<Outcome>*>(context)->push_back({index, status});
                    return 0;
                  },
                  &outcomes, nullptr),
              ZEF_OK);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].status, ZEF_OK);
    EXPECT_EQ(outcomes[1].status, ZEF_ERR_CRC);
    EXPECT_EQ(outcomes[2].status, ZEF_OK);
    EXPECT_EQ(capture.ErrorText(), "");
    EXPECT_EQ(capture.OutputText(), "");
    EXPECT_EQ(test::ReadFile(out + "/c/d.txt"), "d");
    EXPECT_FALSE(test::PathExists(out + "/b.txt"));
  }
}

}  // namespace
}  // namespace zef
