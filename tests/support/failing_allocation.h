// Allocation failures on demand. A test program that compiles
// failing_allocation.cpp gets a global operator new that fails when told
// to; every other program keeps the runtime's own.
#ifndef ZEF_TESTS_SUPPORT_FAILING_ALLOCATION_H
#define ZEF_TESTS_SUPPORT_FAILING_ALLOCATION_H

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace zef::test {

// Allocations left before the one that fails; negative: none fails. Set
// back to -1 when the failure has happened.
extern long allocationsBeforeFailure;

// Every allocation of this many bytes fails; 0: none.
extern std::size_t failingSize;

// The number of files this process has open.
std::size_t OpenFileCount();

// Runs call with the n-th allocation failing, for n = 0, 1, ... until a run
// makes fewer allocations than that. Every run either returns or throws
// std::bad_alloc, and leaves no file open. Answers how many runs threw.
template <typename Call>
int FailEachAllocation(Call call) {
  int thrown = 0;
  for (long n = 0; n < 100000; ++n) {
    const std::size_t openBefore = OpenFileCount();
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

}  // namespace zef::test

#endif
