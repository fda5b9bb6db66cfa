/*
 * Replaces the program's global operator new and delete so that a test can make a chosen
 * allocation fail. The forms of new defined here all ask CountedAllocation, which reads two
 * globals the test sets beforehand. It reports failure as nullptr, which the nothrow forms hand on
 * and ThrowingAllocation turns into std::bad_alloc. Memory comes from malloc, so each delete must
 * use free.
 */
#include "support/failing_allocation.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

#include <cstdlib>

namespace zef::test {

long allocationsBeforeFailure = -1;
std::size_t failingSize = 0;

#ifdef _WIN32
// Every file the library opens is a handle of the process.
std::size_t OpenFileCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}
#else
std::size_t OpenFileCount() {
  // The count takes in ".", ".." and the descriptor opendir itself holds, so compare two counts
  // rather than read one as exact.
  std::size_t count = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return 0;
  while (readdir(fds) != nullptr) ++count;
  closedir(fds);
  return count;
}
#endif

}  // namespace zef::test

namespace {

// nullptr for the allocation chosen to fail.
void* CountedAllocation(std::size_t size) {
  using zef::test::allocationsBeforeFailure;
  using zef::test::failingSize;
  // Leaves the countdown untouched, so this failure repeats until the test resets failingSize.
  if (failingSize != 0 && size == failingSize) return nullptr;
  if (allocationsBeforeFailure == 0) {
    // Starting from 2, two allocations succeed and the third fails here. The -1 lets later ones
    // succeed and tells FailEachAllocation that the failure happened.
    allocationsBeforeFailure = -1;
    return nullptr;
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  // malloc(0) may return nullptr, which would pass for a failure.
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
