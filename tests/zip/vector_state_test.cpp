#include "zip/vector_state.h"

#include <gtest/gtest.h>

namespace zef::codec {
namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The library's own test agrees with the compiler's, which checks the same
// processor and system bits.
TEST(VectorStateTest, AvxAsTheCompilerSeesIt) {
  EXPECT_EQ(ProcessorRunsAvx(), __builtin_cpu_supports("avx") != 0);
  // Safe to call whatever the answer, any number of times.
  ClearUpperVectorState();
  ClearUpperVectorState();
}
#endif

}  // namespace
}  // namespace zef::codec
