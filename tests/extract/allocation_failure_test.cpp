// Allocation failures in the one-call exports: std::bad_alloc reaches the
// caller with the archive closed and nothing leaked, and a missing read
// buffer is reported. This program replaces the global operator new so that
// the n-th allocation, or every allocation of one size, fails.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "extract/extract_fixtures.h"
#include "support/test_support.h"
#include "zefarchiver/reader.h"

namespace {

// Allocations left before the one that fails; negative: none fails.
long allocationsBeforeFailure = -1;

// Every allocation of this many bytes fails; 0: none.
std::size_t failingSize = 0;

// nullptr for the allocation chosen to fail.
void* CountedAllocation(std::size_t size) {
  if (failingSize != 0 && size == failingSize) return nullptr;
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    return nullptr;
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  return std::malloc(size != 0 ? size : 1);
}

void* ThrowingAllocation(std::size_t size) {
  void* p = CountedAllocation(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return ThrowingAllocation(size); }
void* operator new[](std::size_t size) { return ThrowingAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace zef {
namespace {

using test::BuildZip;
using test::ChannelCapture;
using test::RawEntry;
using test::ScopedChdir;
using test::TempDir;
using test::WriteFile;

size_t OpenFileCount() {
  size_t count = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return 0;
  while (readdir(fds) != nullptr) ++count;
  closedir(fds);
  return count;
}

// Runs call with the n-th allocation failing, for n = 0, 1, ... until a run
// makes fewer allocations than that. Every run either returns or throws
// std::bad_alloc, and leaves no file open. Answers how many runs threw.
template <typename Call>
int FailEachAllocation(Call call) {
  int thrown = 0;
  for (long n = 0; n < 100000; ++n) {
    const size_t openBefore = OpenFileCount();
    allocationsBeforeFailure = n;
    bool threw = false;
    try {
      call();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    const bool allocationFailed = allocationsBeforeFailure == -1;
    allocationsBeforeFailure = -1;
    EXPECT_EQ(OpenFileCount(), openBefore) << "allocation " << n;
    if (threw) ++thrown;
    if (!allocationFailed) break;
  }
  return thrown;
}

RawEntry Entry(const std::string& name, const std::string& data, bool deflate) {
  RawEntry e;
  e.name = name;
  e.data = data;
  e.deflate = deflate;
  return e;
}

TEST(AllocationFailureTest, SingleEntryReadClosesTheArchiveAndRethrows) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({Entry("a.txt", "alpha", false),
                                 Entry("b.txt", std::string(20000, 'b'), true)}));
  const int thrown = FailEachAllocation([] {
    void* buffer = nullptr;
    if (ReadOneFileFromZef("app", "b.txt", &buffer)) std::free(buffer);
  });
  EXPECT_GT(thrown, 0);
}

TEST(AllocationFailureTest, OneCallExtractionClosesTheArchiveAndRethrows) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({Entry("d/", "", false), Entry("d/a.txt", "alpha", false),
                                 Entry("d/e/b.txt", std::string(20000, 'b'), true)}));
  const int thrown = FailEachAllocation([] { zefExtractZipFile("app"); });
  EXPECT_GT(thrown, 0);
  EXPECT_TRUE(zefExtractZipFile("app"));
  EXPECT_EQ(test::ReadFile("d/e/b.txt"), std::string(20000, 'b'));
}

TEST(AllocationFailureTest, NoReadBufferIsAMemoryError) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile("app.zef", BuildZip({Entry("a.txt", "alpha", false)}));
  ChannelCapture capture;
  failingSize = 8192;  // the size of the extraction's read buffer
  const bool extracted = zefExtractZipFile("app");
  failingSize = 0;
  EXPECT_FALSE(extracted);
  EXPECT_EQ(capture.AllErrors(), "Error allocating memory\n");
  EXPECT_FALSE(test::PathExists("a.txt"));
}

}  // namespace
}  // namespace zef
