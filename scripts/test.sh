#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a plain build
# with warnings as errors and the fast codecs (ISA-L, libdeflate), the same
# with zlib in every codec role (as the Windows build has it), one under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the tests that use
# threads under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
jobs=${ZEF_JOBS:-$(nproc)}

echo "== format check"
git ls-files '*.h' '*.hpp' '*.cpp' '*.c' | xargs -r clang-format --dry-run --Werror

echo "== plain build"
fast_codecs=(-DZEF_WITH_ISAL=ON -DZEF_WITH_LIBDEFLATE=ON)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEF_WERROR=ON -DZEF_BUILD_TESTS=ON \
  "${fast_codecs[@]}" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== zlib-only build"
cmake -S . -B build-zlib -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEF_WERROR=ON -DZEF_BUILD_TESTS=ON \
  -DZEF_WITH_ISAL=OFF -DZEF_WITH_LIBDEFLATE=OFF >/dev/null
cmake --build build-zlib -j "$jobs"
ctest --test-dir build-zlib --output-on-failure -j "$jobs"

echo "== sanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZEF_WERROR=ON -DZEF_SANITIZE=ON -DZEF_BUILD_TESTS=ON \
  "${fast_codecs[@]}" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The tests that build and extract on several threads, under
# ThreadSanitizer: only their targets, so that the step takes a minute or
# two on two cores.
echo "== thread sanitizer build"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEF_WERROR=ON -DZEF_TSAN=ON \
  -DZEF_BUILD_TESTS=ON "${fast_codecs[@]}" >/dev/null
cmake --build build-tsan -j "$jobs" --target create_parallel_tests extract_parallel_tests \
  zef_tool_core_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/bin/create_parallel_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/bin/extract_parallel_tests
# zef's walk of the sources examines a folder's files on several threads.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/bin/zef_tool_core_tests \
  --gtest_filter='WorkerGangTest.*:SourceTreeTest.EveryThreadCount*'

# The Windows build under Wine; ZEF_WINDOWS=0 skips this step.
if [ "${ZEF_WINDOWS:-1}" != 0 ]; then
  bash scripts/test-windows.sh
fi

# Each fuzz target for a bounded time; ZEF_FUZZ_SECONDS=0 skips this step.
fuzz_seconds=${ZEF_FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== fuzzing, ${fuzz_seconds} s per target"
  bash scripts/fuzz.sh "$fuzz_seconds"
fi
