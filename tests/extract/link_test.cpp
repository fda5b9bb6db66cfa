// Symbolic links, on disk and in archives: extraction never writes through
// a link below the extraction folder, and link entries become links only
// when they lead to a place inside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "extract/extract_fixtures.h"
#include "extract/unzip_driver.h"
#include "support/channel_capture.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zefarchiver/reader.h"

namespace zef {
namespace {

using test::BuildZip;
using test::ChannelCapture;
using test::MakeDirs;
using test::MakeStored;
using test::PathExists;
using test::RawEntry;
using test::ReadFile;
using test::RunCommand;
using test::RunPython;
using test::ScopedChdir;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

// A link entry keeps its target as its data. Mode 0120777 is the symbolic link file type, 0120000,
// with all permission bits set.
RawEntry LinkEntry(const std::string& name, const std::string& target) {
  return MakeStored(name, target, 0120777);
}

// Every name below root without following links: "/" for a folder,
// "-> target" for a link, the bytes for a file.
std::vector<std::pair<std::string, std::string>> RawTreeOf(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> tree;
  // By default the iterator does not descend into links to folders, so "link" is listed as one
  // item and the contents of elsewhere/ do not appear under it.
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string relative = item.path().lexically_relative(root).string();
    // This test has to come first: is_directory follows links and would report a link to a folder
    // as a folder.
    if (item.is_symlink()) {
      tree.emplace_back(relative, "-> " + std::filesystem::read_symlink(item.path()).string());
    } else if (item.is_directory()) {
      tree.emplace_back(relative, "/");
    } else {
      tree.emplace_back(relative, ReadFile(item.path().string()));
    }
  }
  // The iteration order is unspecified, so the list is sorted for comparison with literals. Order
  // is by byte, which puts "bin-link" before "bin/tool", as '-' is less than '/'.
  std::sort(tree.begin(), tree.end());
  return tree;
}

using Tree = std::vector<std::pair<std::string, std::string>>;

// A link in the folder part of an entry's path stops the extraction with -1000, and the message
// names the link rather than the entry. That holds even for the archive's own "inner", which
// points to "." and so stays inside. A link in the place of the file itself is replaced instead.
TEST(LinkTest, ExtractionNeverWritesThroughALinkBelowTheFolder) {
  const struct {
    const char* what;
    std::vector<RawEntry> entries;
    int32_t result;
    const char* errors;
    Tree out;  // out/ afterwards; elsewhere/ must stay empty
  } cases[] = {
      {"a link on the way",
       {MakeStored("link/evil.txt", "evil")},
       -1000,
       "Error opening 'out/link'\n",
       {{"link", "-> ../elsewhere"}}},
      {"a link deeper on the way",
       {MakeStored("d/link/deeper/evil.txt", "evil")},
       -1000,
       "Error opening 'out/d/link'\n",
       {{"d", "/"}, {"d/link", "-> ../../elsewhere"}, {"link", "-> ../elsewhere"}}},
      {"a folder entry through a link",
       {MakeStored("link/sub/")},
       -1000,
       "Error opening 'out/link'\n",
       {{"link", "-> ../elsewhere"}}},
      {"a link where the file goes is replaced",
       {MakeStored("file", "new")},
       0,
       "",
       {{"file", "new"}}},
      {"an archive's own link on the way",
       {LinkEntry("inner", "."), MakeStored("inner/x.txt", "x")},
       -1000,
       "Error opening 'out/inner'\n",
       {{"inner", "-> ."}}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    MakeDirs("out/d");
    MakeDirs("elsewhere");
    WriteFile("outside.txt", "keep");
    // Link targets count from the folder holding the link, so "../elsewhere" in out/ and
    // "../../elsewhere" in out/d/ reach the same folder beside out/.
    ASSERT_EQ(symlink("../elsewhere", "out/link"), 0);
    ASSERT_EQ(symlink("../../elsewhere", "out/d/link"), 0);
    ASSERT_EQ(symlink("../outside.txt", "out/file"), 0);
    WriteFile("app.zef", BuildZip(c.entries));
    const Tree& expected = c.out;
    ChannelCapture capture;
    UnzipDriver driver(true, true);
    EXPECT_EQ(driver.ExtractAllTo("app", "out"), c.result) << c.what;
    EXPECT_EQ(capture.ErrorText(), c.errors) << c.what;
    Tree after = RawTreeOf("out");
    // Only the listed items must be present. The links made above that a case does not mention are
    // in out/ as well, so comparing the whole tree would fail.
    for (const auto& item : expected) {
      EXPECT_NE(std::find(after.begin(), after.end(), item), after.end())
          << c.what << ": " << item.first;
    }
    EXPECT_TRUE(RawTreeOf("elsewhere").empty()) << c.what;
    // For the "file" case this shows that the link was removed and a new file made, since writing
    // through it would have changed outside.txt.
    EXPECT_EQ(ReadFile("outside.txt"), "keep") << c.what;
  }
}

// The same archive is extracted twice, first answering no and then yes. A link counts as an
// existing target whatever it points to: no leaves it as it is, and yes puts a regular file in its
// place.
TEST(LinkTest, ALinkWhereTheFileGoesIsAnExistingFileForTheQuestion) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("out");
  WriteFile("outside.txt", "keep");
  ASSERT_EQ(symlink("../outside.txt", "out/file"), 0);
  // A check that followed links would find nothing here and skip the question, so this case shows
  // that the link itself is looked at.
  ASSERT_EQ(symlink("../nowhere", "out/dangling"), 0);
  WriteFile("app.zef", BuildZip({MakeStored("file", "new"), MakeStored("dangling", "made")}));
  {
    // One answer for each of the two links. With fewer, the end of input would also keep the
    // targets and hide a missing question.
    test::ScopedStdin input("n\nn\n");
    ChannelCapture capture;
    UnzipDriver driver(false, true);
    ASSERT_EQ(driver.OpenInFolder("app", "out/", false, true), 0);
    EXPECT_EQ(driver.ExtractAll(true), 0);
    EXPECT_NE(capture.ErrorText().find("The file 'out/file' exists."), std::string::npos);
    EXPECT_NE(capture.ErrorText().find("The file 'out/dangling' exists."), std::string::npos);
    EXPECT_EQ(RawTreeOf("out"),
              (Tree{{"dangling", "-> ../nowhere"}, {"file", "-> ../outside.txt"}}));
  }
  {
    test::ScopedStdin input("y\ny\n");
    UnzipDriver driver(false, true);
    ASSERT_EQ(driver.OpenInFolder("app", "out/", false, true), 0);
    EXPECT_EQ(driver.ExtractAll(true), 0);
    EXPECT_EQ(RawTreeOf("out"), (Tree{{"dangling", "made"}, {"file", "new"}}));
  }
  EXPECT_EQ(ReadFile("outside.txt"), "keep");
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(PathExists("nowhere"));
}

// The ban on links applies below the extraction folder, not to the folder the caller names. Here
// out leads to real, and the file arrives in real/a/b.txt.
TEST(LinkTest, TheExtractionFolderItselfMayBeALink) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  MakeDirs("real");
  ASSERT_EQ(symlink("real", "out"), 0);
  WriteFile("app.zef", BuildZip({MakeStored("a/b.txt", "b")}));
  UnzipDriver driver(true, true);
  EXPECT_EQ(driver.ExtractAllTo("app", "out"), 0);
  EXPECT_EQ(ReadFile("real/a/b.txt"), "b");
}

TEST(LinkTest, LinkEntriesInsideBecomeLinksOthersAreRefused) {
  const struct {
    const char* name;
    const char* target;
    bool made;
  } cases[] = {
      {"lib/libx.so", "libx.so.1", true},
      {"lib/up", "../top.txt", true},
      {"lib/deep/up2", "../../top.txt", true},
      {"lib/here", ".", true},
      {"lib/dotted", "./libx.so.1", true},
      {"top-up", "../top.txt", false},
      {"lib/too-far", "../../top.txt", false},
      {"absolute", "/etc/passwd", false},
      {"backslash-root", "\\etc\\passwd", false},
      {"drive", "C:top.txt", false},
      {"lib/climb-after-name", "sub/../../top.txt", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    WriteFile("app.zef", BuildZip({LinkEntry(c.name, c.target)}));
    ChannelCapture capture;
    UnzipDriver driver(true, true);
    const int32_t result = driver.ExtractAllTo("app", "out");
    const std::string path = std::string("out/") + c.name;
    struct stat info {};
    const bool exists = lstat(path.c_str(), &info) == 0;
    if (c.made) {
      EXPECT_EQ(result, 0) << c.name << capture.ErrorText();
      ASSERT_TRUE(exists && S_ISLNK(info.st_mode)) << c.name;
      EXPECT_EQ(std::filesystem::read_symlink(path).string(), c.target) << c.name;
      EXPECT_EQ(capture.ErrorText(), "") << c.name;
    } else {
      EXPECT_EQ(result, -1000) << c.name;
      EXPECT_FALSE(exists) << c.name;
      // Refused as a name leading out is, not asked about permissions.
      EXPECT_EQ(capture.ErrorText(), "Error opening '" + path + "'\n") << c.name;
      // Nothing at all is made for a refused link, not even its folders.
      EXPECT_FALSE(PathExists("out/lib")) << c.name;
    }
  }
}

// Reads links written by two other programs. Python entries are extracted one by one through
// ExtractEntry, the Info-ZIP archive whole through ExtractAllTo.
TEST(LinkTest, LinkEntriesOfPythonAndInfoZipComeBackAsLinks) {
  if (!test::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  ScopedChdir cd(dir.path());
  // create_system 3 marks the entry as made on Unix, where the upper 16 bits of external_attr hold
  // the file mode. Without both, the entry would be an ordinary file containing the target's text.
  const test::CommandResult made = RunPython(dir, R"(
import zipfile
with zipfile.ZipFile('py.zip', 'w') as z:
    z.writestr('lib/libx.so.1', 'library')
    link = zipfile.ZipInfo('lib/libx.so')
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    z.writestr(link, 'libx.so.1')
    bad = zipfile.ZipInfo('escape')
    bad.create_system = 3
    bad.external_attr = 0o120777 << 16
    z.writestr(bad, '../outside')
)");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  {
    UnzipDriver driver(true, true);
    ASSERT_EQ(driver.OpenInFolder("py.zip", "py/", true, true), 0);
    EXPECT_EQ(driver.ExtractEntry("lib/libx.so.1", false), 0);
    EXPECT_EQ(driver.ExtractEntry("lib/libx.so", false), 0);
    ChannelCapture capture;
    // For a refused link ExtractEntry returns 1, where ExtractAllTo gives -1000.
    EXPECT_EQ(driver.ExtractEntry("escape", true), 1);
  }
  EXPECT_EQ(RawTreeOf("py"),
            (Tree{{"lib", "/"}, {"lib/libx.so", "-> libx.so.1"}, {"lib/libx.so.1", "library"}}));
  // The file keeps its own bits (Python's 0600), the link none of them.
  struct stat info {};
  ASSERT_EQ(lstat("py/lib/libx.so.1", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The Python half has already run by now, so a missing zip program skips only the rest, though
  // the test as a whole is reported as skipped.
  if (!test::HaveProgram("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
  MakeDirs("src/bin");
  WriteFile("src/bin/tool", "tool");
  ASSERT_EQ(symlink("bin/tool", "src/tool-link"), 0);
  ASSERT_EQ(symlink("bin", "src/bin-link"), 0);
  // With -y zip stores the links themselves instead of the files they lead to. Running inside src
  // keeps "src/" out of the names, and writing to ../y.zip keeps the archive out of its own
  // contents.
  ASSERT_EQ(RunCommand("cd src && zip -qry ../y.zip .").exitCode, 0);
  UnzipDriver driver(true, true);
  EXPECT_EQ(driver.ExtractAllTo("y.zip", "y"), 0);
  EXPECT_EQ(RawTreeOf("y"), (Tree{{"bin", "/"},
                                  {"bin-link", "-> bin"},
                                  {"bin/tool", "tool"},
                                  {"tool-link", "-> bin/tool"}}));
}

}  // namespace
}  // namespace zef
