// The writer's archive name rule, its settings and what a failed build
// leaves on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <memory>
#include <new>
#include <string>
#include <thread>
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

TEST(WriterOpenTest, FreshWriterSettings) {
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  EXPECT_TRUE(writer->GetOverwrite());
  EXPECT_EQ(writer->GetCompressionLevel(), 6u);
  writer->SetOverwrite(false);
  writer->SetCompressionLevel(0);
  EXPECT_FALSE(writer->GetOverwrite());
  EXPECT_EQ(writer->GetCompressionLevel(), 0u);
  EXPECT_EQ(writer->Close(), -102);  // nothing open
}

TEST(WriterOpenTest, ArchiveNameSuffixRule) {
  test::TempDir dir;
  test::ScopedChdir inside(dir.path());
  test::WriteFile("source", "x");
  test::MakeDirs("dist.1");
  test::MakeDirs("sub");
  // 255 bytes are kept: the ".bin" beyond them goes, so ".zef" comes back.
  const std::string longName = "sub/" + std::string(251, 'n') + ".bin";
  struct Case {
    std::string given;
    std::string file;
  } cases[] = {
      {"pkg", "pkg.zef"},
      {"pkg.tmp", "pkg.tmp"},
      {"dist.1\\pkg", "dist.1/pkg"},
      {"", ".zef"},
      {longName, "sub/" + std::string(251, 'n') + ".zef"},
  };
  const char* sources[] = {"source"};
  const char* names[] = {"source"};
  for (const Case& c : cases) {
    ASSERT_TRUE(zefCreateZipFile(c.given.c_str(), sources, names, 1)) << c.given;
    EXPECT_TRUE(test::PathExists(c.file)) << c.given;
    ZEF_EXPECT_UNZIP_ACCEPTS(c.file);
  }
}

TEST(WriterOpenTest, OverwriteOffRefusesAnExistingFile) {
  test::TempDir dir;
  const std::string archive = dir / "keep.zef";
  test::WriteFile(archive, "old");
  test::ChannelCapture capture;
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  EXPECT_EQ(writer->OpenWithSettings((dir / "keep").c_str(), false, 6), -102);
  EXPECT_EQ(capture.ErrorText(),
            "The file '" + archive + "' already exists and overwrite is not enabled. Stopping.\n");
  EXPECT_EQ(test::ReadFile(archive), "old");
  EXPECT_FALSE(writer->GetOverwrite());
}

TEST(WriterOpenTest, OverwriteOnReplacesTheFileAndKeepsItsPermissions) {
  test::TempDir dir;
  const std::string archive = dir / "keep.zef";
  test::WriteFile(archive, "old");
  // Windows keeps the read-only attribute alone, and a read-only file is
  // not replaced; a writable one stays writable.
#ifdef _WIN32
  const uint32_t kept = 0666;
#else
  const uint32_t kept = 0640;
#endif
  chmod(archive.c_str(), kept);
  test::WriteFile(dir / "f", "new");
  ZEFEntryMap entries;
  entries[dir / "f"] = Named("f");
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  ZEFSourceContext context;
  ASSERT_EQ(writer->Create(archive.c_str(), entries, context), 0);
  ZEF_EXPECT_UNZIP_ACCEPTS(archive);
  EXPECT_EQ(test::ModeOf(archive), kept);
  EXPECT_EQ(test::FolderNames(dir.path()).size(), 2u);  // no working file left
}

TEST(WriterOpenTest, ArchiveThatCannotBeCreated) {
  test::TempDir dir;
  test::MakeDirs(dir / "taken.zef");
  test::ChannelCapture capture;
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  // A folder is no existing file, so overwrite off changes nothing here.
  for (const bool overwrite : {true, false}) {
    writer->SetOverwrite(overwrite);
    for (const std::string& name : {dir / "taken.zef", dir / "no/such/folder.zef"}) {
      capture.Clear();
      EXPECT_EQ(writer->Open(name.c_str()), -1) << name << " overwrite " << overwrite;
      EXPECT_EQ(capture.ErrorText(), "Error opening '" + name + "'\n");
    }
  }
  EXPECT_EQ(test::FolderNames(dir.path()), std::vector<std::string>{"taken.zef"});
}

// A file the process may not write is not replaced behind its back by the
// rename, even in a folder where it may create files. The file belongs to
// the superuser and the build runs as another user.
TEST(WriterOpenTest, FileTheProcessMayNotWriteIsNotReplaced) {
#ifdef _WIN32
  // The Windows form: a read-only file.
  test::TempDir dir;
  const std::string archive = dir / "ro.zef";
  test::WriteFile(archive, "old");
  ASSERT_EQ(chmod(archive.c_str(), 0444), 0);
  test::ChannelCapture capture;
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  EXPECT_EQ(writer->Open(archive.c_str()), -1);
  EXPECT_EQ(capture.ErrorText(), "Error opening '" + archive + "'\n");
  chmod(archive.c_str(), 0666);
  EXPECT_EQ(test::ReadFile(archive), "old");
  EXPECT_EQ(test::FolderNames(dir.path()), std::vector<std::string>{"ro.zef"});
#else
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own a file the build may not write";
  test::TempDir dir;
  chmod(dir.path().c_str(), 0777);
  const std::string archive = dir / "ro.zef";
  test::WriteFile(archive, "old");
  // Owned by the superuser and writable by it alone: a working file made
  // by the child would get the same bits and be writable to the child.
  chmod(archive.c_str(), 0644);
  const std::string report = test::RunUnprivileged([&] {
    test::ChannelCapture capture;
    std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
    const int32_t status = writer->Open(archive.c_str());
    return std::to_string(status) + "|" + capture.ErrorText();
  });
  if (report == "skip") GTEST_SKIP() << "cannot drop to an unprivileged user";
  EXPECT_EQ(report, "-1|Error opening '" + archive + "'\n");
  EXPECT_EQ(test::ReadFile(archive), "old");
  EXPECT_EQ(test::FolderNames(dir.path()), std::vector<std::string>{"ro.zef"});
#endif
}

#ifndef _WIN32  // no pipes, devices or links in the file system
// A device or a pipe under the name takes the archive in place, as a file
// opened for writing would; it is neither replaced by a file nor removed
// when the build fails.
TEST(WriterOpenTest, DeviceOrPipeUnderTheNameTakesTheArchive) {
  const auto typeOf = [](const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
  };
  test::TempDir dir;
  test::WriteFile(dir / "a.txt", "hello");
  ZEFEntryMap entries;
  entries[dir / "a.txt"] = Named("a.txt");
  const auto build = [&entries](const std::string& archive) {
    ZEFSourceContext context;
    std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
    return writer->Create(archive.c_str(), entries, context);
  };

  // The writer goes back to complete each local header, which a pipe
  // cannot do: the build fails, and the pipe stays.
  const std::string pipe = dir / "pipe.fifo";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  std::thread reader([&pipe] { (void)test::ReadFile(pipe); });
  int32_t piped;
  {
    test::ChannelCapture capture;
    piped = build(pipe);
    EXPECT_EQ(capture.ErrorText(),
              "Error in closing '" + pipe + "'\nSystem error text: 'Illegal seek'\n");
  }
  reader.join();
  EXPECT_EQ(piped, -1);
  EXPECT_EQ(typeOf(pipe), S_IFIFO);

  if (geteuid() != 0) GTEST_SKIP() << "needs root to make device nodes";
  const std::string null = dir / "null.dev";
  const std::string full = dir / "full.dev";
  ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  EXPECT_EQ(build(null), 0);
  test::ChannelCapture capture;
  EXPECT_NE(build(full), 0);
  EXPECT_EQ(capture.ErrorText(),
            "Error in closing '" + full + "'\nSystem error text: 'No space left on device'\n");
  EXPECT_EQ(typeOf(null), S_IFCHR);
  EXPECT_EQ(typeOf(full), S_IFCHR);
  // No working file is left beside them.
  EXPECT_EQ(test::FolderNames(dir.path()).size(), 4u);
}

// A full disk: the failure names the archive, which could not be written,
// and the system's reason, not the source being read at the time.
TEST(WriterOpenTest, AFullDiskIsNamedWithTheArchiveAndTheReason) {
  test::TempDir dir;
  std::string noise(300000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) >> 3);
  test::WriteFile(dir / "big.bin", noise);
  test::WriteFile(dir / "small.txt", "x");
  // /dev/full takes every write with ENOSPC; a link to it is the archive.
  const std::string full = dir / "full.zip";
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  const std::string noSpace = "System error text: 'No space left on device'\n";
  const struct {
    const char* source;
    std::string messages;
  } cases[] = {
      // More than the writer holds back: the entry's data fails.
      {"big.bin",
       "Error in writing 'full.zip'\n" + noSpace + "Error in closing 'full.zip'\n" + noSpace},
      // All of it held back until the archive is closed.
      {"small.txt", "Error in closing 'full.zip'\n" + noSpace},
  };
  test::ScopedChdir inside(dir.path());
  for (const auto& c : cases) {
    ZEFEntryMap entries;
    entries[c.source] = Named(c.source);
    ZEFSourceContext context;
    std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
    writer->SetCompressionLevel(0);
    test::ChannelCapture capture;
    EXPECT_NE(writer->Create("full.zip", entries, context), 0) << c.source;
    EXPECT_EQ(capture.ErrorText(), c.messages) << c.source;
  }
  // No working file is left beside them.
  EXPECT_EQ(test::FolderNames(dir.path()).size(), 3u);
}

// A link under the name keeps its place: the archive replaces or creates
// the file it leads to, as writing through the link would, and a failed
// build leaves that file as it was.
TEST(WriterOpenTest, LinkUnderTheNameLeadsToTheArchive) {
  test::TempDir dir;
  test::MakeDirs(dir / "real");
  const std::string file = dir / "real/app.zef";
  const std::string link = dir / "app.zef";
  test::WriteFile(file, "old");
  ASSERT_EQ(symlink("real/app.zef", link.c_str()), 0);
  test::WriteFile(dir / "a.txt", "text");
  static const std::vector<std::string> kText = {".txt"};
  for (const bool fails : {true, false}) {
    ZEFEntryMap entries;
    entries[dir / "a.txt"] = Named("a.txt");
    ZEFSourceContext context;
    if (fails) {
      context.transforms = test::MakeRule(
          &kText, new test::TestTransform(test::TransformKind::Fail, "", false, false));
    }
    test::ChannelCapture capture;
    std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
    EXPECT_EQ(writer->Create(link.c_str(), entries, context), fails ? -1 : 0);
    struct stat status {};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << fails;
    EXPECT_EQ(test::FolderNames(dir / "real"), std::vector<std::string>{"app.zef"});
    EXPECT_EQ(test::FolderNames(dir.path()).size(), 3u);
    if (fails) {
      EXPECT_EQ(test::ReadFile(file), "old");
    }
  }
  EXPECT_TRUE(test::UnzipAccepts(file));

  // A link that leads nowhere yet: the archive is made where it leads.
  const std::string dangling = dir / "new.zef";
  ASSERT_EQ(symlink("real/new.zef", dangling.c_str()), 0);
  ZEFEntryMap entries;
  entries[dir / "a.txt"] = Named("a.txt");
  ZEFSourceContext context;
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  ASSERT_EQ(writer->Create(dangling.c_str(), entries, context), 0);
  struct stat status {};
  ASSERT_EQ(lstat(dangling.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_TRUE(test::UnzipAccepts(dir / "real/new.zef"));
}
#endif

// A folder that takes no new file and holds no file under the name: the
// archive cannot be made at all. (An existing file there is rewritten in
// place; the fault tests cover that.)
TEST(WriterOpenTest, FolderThatTakesNoNewFile) {
  ZEF_SKIP_ON_WINDOWS("no folder permission bits, and no user to drop to");
  test::TempDir dir;
  chmod(dir.path().c_str(), 0777);
  test::MakeDirs(dir / "locked");
  chmod((dir / "locked").c_str(), 0555);
  const std::string archive = dir / "locked/new.zef";
  const std::string report = test::RunUnprivileged([&] {
    test::ChannelCapture capture;
    std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
    const int32_t status = writer->Open(archive.c_str());
    return std::to_string(status) + "|" + capture.ErrorText();
  });
  chmod((dir / "locked").c_str(), 0755);
  if (report == "skip") GTEST_SKIP() << "cannot drop to an unprivileged user";
  EXPECT_EQ(report, "-1|Error opening '" + archive + "'\n");
  EXPECT_TRUE(test::FolderNames(dir / "locked").empty());
}

// Builds that fail at different steps: none leaves anything under the
// archive's name, and a file that was there stays as it was.
TEST(WriterOpenTest, FailedBuildLeavesNoArchiveAndKeepsAnOldOne) {
  enum class Failure { TransformFails, SourceIsAPipe };
#ifdef _WIN32  // no pipes in the file system
  const Failure failures[] = {Failure::TransformFails};
#else
  const Failure failures[] = {Failure::TransformFails, Failure::SourceIsAPipe};
#endif
  for (const Failure failure : failures) {
    for (const bool existed : {false, true}) {
      test::TempDir dir;
      test::MakeDirs(dir / "work");
      const std::string archive = dir / "work/out.zef";
      if (existed) test::WriteFile(archive, "old");
      test::WriteFile(dir / "a.bin", "first entry");
      ZEFEntryMap entries;
      entries[dir / "a.bin"] = Named("a.bin");
      static const std::vector<std::string> kText = {".txt"};
      ZEFSourceContext context;
      if (failure == Failure::TransformFails) {
        test::WriteFile(dir / "b.txt", "text");
        entries[dir / "b.txt"] = Named("b.txt");
        context.transforms = test::MakeRule(
            &kText, new test::TestTransform(test::TransformKind::Fail, "", false, false));
      } else {
#ifndef _WIN32
        ASSERT_EQ(mkfifo((dir / "b.pipe").c_str(), 0644), 0);
#endif
        entries[dir / "b.pipe"] = Named("b.pipe");
      }
      test::ChannelCapture capture;
      test::StderrCapture stderrText;
      std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
      const int32_t status = writer->Create(archive.c_str(), entries, context);
      if (failure == Failure::TransformFails) {
        EXPECT_EQ(status, -1);
        EXPECT_EQ(capture.ErrorText(), "Error reading file '" + dir / "b.txt" + "'\n");
      } else {
        EXPECT_EQ(status, -102);
        EXPECT_EQ(stderrText.Text(), "\nCOULD NOT OPEN FILE: " + dir / "b.pipe" + "!\n");
        EXPECT_EQ(capture.ErrorText(),
                  "Error opening file '" + dir / "b.pipe" + "' for reading.\n");
      }
      const std::vector<std::string> left = test::FolderNames(dir / "work");
      if (existed) {
        EXPECT_EQ(left, std::vector<std::string>{"out.zef"});
        EXPECT_EQ(test::ReadFile(archive), "old");
      } else {
        EXPECT_TRUE(left.empty());
      }
      // The writer can start again after the failure.
      EXPECT_EQ(writer->Close(), -102);
    }
  }
}

TEST(WriterOpenTest, SeveralAddFilesCallsThenClose) {
  ZEF_SKIP_WITHOUT_PEERS();
  test::TempDir dir;
  test::WriteFile(dir / "one", "1");
  test::WriteFile(dir / "two", "22");
  ZEFEntryMap first, second;
  first[dir / "one"] = Named("one");
  second[dir / "two"] = Named("two");
  const std::string archive = dir / "multi.zip";
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  ZEFSourceContext context;
  ASSERT_EQ(writer->Open(archive.c_str()), 0);
  EXPECT_FALSE(test::PathExists(archive));  // complete archives only
  ASSERT_EQ(writer->AddFiles(first, context, false), 0);
  writer->SetCompressionLevel(0);  // from the next entry on
  ASSERT_EQ(writer->AddFiles(second, context, false), 0);
  ASSERT_EQ(writer->Close(), 0);
  EXPECT_EQ(writer->Close(), -102);
  const test::Listing listing = test::ListArchive(archive);
  ASSERT_EQ(listing.entries.size(), 2u) << listing.output;
  EXPECT_EQ(listing.entries[0].method, 8);
  EXPECT_EQ(listing.entries[1].method, 0);
  EXPECT_EQ(listing.entries[1].dataHex, test::Hex("22"));
}

// Calls the interface does not expect: a second archive while one is open,
// and null names or lists. Each fails without touching a file.
TEST(WriterOpenTest, SecondOpenAndNullArgumentsAreRefused) {
  test::TempDir dir;
  test::WriteFile(dir / "one", "1");
  const std::string first = dir / "first.zef", second = dir / "second.zef";
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  test::ChannelCapture capture;
  ASSERT_EQ(writer->Open(first.c_str()), 0);
  EXPECT_EQ(writer->Open(second.c_str()), -1);
  EXPECT_EQ(capture.ErrorText(), "Error opening '" + second + "'\n");
  ZEFEntryMap entries;
  entries[dir / "one"] = Named("one");
  ZEFSourceContext context;
  ASSERT_EQ(writer->AddFiles(entries, context, true), 0);
  ZEF_EXPECT_UNZIP_ACCEPTS(first);
  EXPECT_FALSE(test::PathExists(second));

  capture.Clear();
  EXPECT_EQ(writer->Open(nullptr), -102);
  EXPECT_EQ(capture.ErrorText(), "Error opening ''\n");
  const std::string source = dir / "one";
  const char* sources[] = {source.c_str()};
  const char* names[] = {"one"};
  const char* missing[] = {nullptr};
  const std::string archive = dir / "null.zef";
  EXPECT_FALSE(zefCreateZipFile(archive.c_str(), nullptr, names, 1));
  EXPECT_FALSE(zefCreateZipFile(archive.c_str(), sources, nullptr, 1));
  EXPECT_FALSE(zefCreateZipFile(archive.c_str(), missing, names, 1));
  EXPECT_FALSE(zefCreateZipFile(archive.c_str(), sources, missing, 1));
  EXPECT_FALSE(zefCreateZipFile(nullptr, sources, names, 1));
  EXPECT_EQ(test::FolderNames(dir.path()).size(), 2u);
}

TEST(WriterOpenTest, WriterDeletedWhileOpenLeavesNothing) {
  test::TempDir dir;
  test::WriteFile(dir / "one", "1");
  ZEFEntryMap entries;
  entries[dir / "one"] = Named("one");
  {
    std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
    ZEFSourceContext context;
    ASSERT_EQ(writer->Open((dir / "gone.zef").c_str()), 0);
    ASSERT_EQ(writer->AddFiles(entries, context, false), 0);
  }
  EXPECT_EQ(test::FolderNames(dir.path()), std::vector<std::string>{"one"});
}

// Memory running out inside a build reaches the caller as the exception;
// the context lets go of the source's path.
TEST(WriterOpenTest, ExceptionFromATransformPassesThrough) {
  test::TempDir dir;
  test::WriteFile(dir / "a.bin", "plain");
  test::WriteFile(dir / "b.txt", "text");
  ZEFEntryMap entries;
  entries[dir / "a.bin"] = Named("a.bin");
  entries[dir / "b.txt"] = Named("b.txt");
  static const std::vector<std::string> kText = {".txt"};
  ZEFSourceContext context;
  context.transforms = test::MakeRule(
      &kText, new test::TestTransform(test::TransformKind::RunOutOfMemory, "", false, false));
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  EXPECT_THROW(writer->Create((dir / "t.zef").c_str(), entries, context), std::bad_alloc);
  EXPECT_EQ(context.path, nullptr);
  // Like any failed build, it leaves nothing, and the writer can build
  // again at once.
  EXPECT_EQ(test::FolderNames(dir.path()).size(), 2u);
  entries.erase(dir / "b.txt");
  ASSERT_EQ(writer->Create((dir / "t.zef").c_str(), entries, context), 0);
  ZEF_EXPECT_UNZIP_ACCEPTS(dir / "t.zef");
}

}  // namespace
}  // namespace zef
