// Allocation failures in the one-call exports: std::bad_alloc reaches the
// caller with the archive closed and nothing leaked, and a missing read
// buffer is reported. The program's operator new fails on demand
// (support/failing_allocation).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "support/channel_capture.h"
#include "support/failing_allocation.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zefarchiver/entries.h"
#include "zefarchiver/reader.h"

namespace zef {
namespace {

using test::BuildZip;
using test::ChannelCapture;
using test::FailEachAllocation;
using test::failingSize;
using test::MakeDeflated;
using test::MakeStored;
using test::ScopedChdir;
using test::TempDir;
using test::WriteFile;

TEST(AllocationFailureTest, SingleEntryReadClosesTheArchiveAndRethrows) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("a.txt", "alpha"),
                                 MakeDeflated("b.txt", std::string(20000, 'b'))}));
  const int thrown = FailEachAllocation([] {
    void* buffer = nullptr;
    if (ReadOneFileFromZef("app", "b.txt", &buffer)) std::free(buffer);
  });
  EXPECT_GT(thrown, 0);
}

TEST(AllocationFailureTest, OneCallExtractionClosesTheArchiveAndRethrows) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("d/", ""), MakeStored("d/a.txt", "alpha"),
                                 MakeDeflated("d/e/b.txt", std::string(20000, 'b'))}));
  const int thrown = FailEachAllocation([] { zefExtractZipFile("app"); });
  EXPECT_GT(thrown, 0);
  EXPECT_TRUE(zefExtractZipFile("app"));
  EXPECT_EQ(test::ReadFile("d/e/b.txt"), std::string(20000, 'b'));
}

// Folders extracted one entry at a time get their modes when the archive
// is closed; without the memory for that, the close still returns (it
// throws nothing) and the folders keep what they have.
TEST(AllocationFailureTest, EntriesInterfaceCloseFinishesFoldersOrLeavesThem) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("d/", "", 040750), MakeStored("d/a.txt", "alpha"),
                                 MakeStored("d/e/", "", 040700)}));
  FailEachAllocation([] {
    zef_archive* archive = nullptr;
    if (zef_open("app.zef", &archive, nullptr) != ZEF_OK) return;
    zef_extract_options options{};
    options.existing = ZEF_EXISTING_REPLACE;
    for (uint64_t i = 0; i < zef_entry_count(archive); ++i) {
      zef_entry_extract(archive, i, &options, nullptr);
    }
    zef_close(archive);
  });
  EXPECT_EQ(test::ReadFile("d/a.txt"), "alpha");
}

TEST(AllocationFailureTest, NoReadBufferIsAMemoryError) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({MakeStored("a.txt", "alpha")}));
  ChannelCapture capture;
  failingSize = 8192;  // the size of the extraction's read buffer
  const bool extracted = zefExtractZipFile("app");
  failingSize = 0;
  EXPECT_FALSE(extracted);
  EXPECT_EQ(capture.ErrorText(), "Error allocating memory\n");
  EXPECT_FALSE(test::PathExists("a.txt"));
}

}  // namespace
}  // namespace zef
