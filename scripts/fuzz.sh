#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 and runs each for a bounded
# time on a seed corpus made by fuzz/make_seeds.py. Any finding stops the
# run with a failure; its input is left in build-fuzz/findings/ and belongs
# in fuzz/regressions/<target>/ once it is fixed.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 60, all)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
bash scripts/install-deps.sh fuzz
build=$(pwd)/build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEF_BUILD_FUZZ=ON -DZEF_BUILD_TESTS=OFF -DZEF_WITH_ISAL=ON -DZEF_WITH_LIBDEFLATE=ON >/dev/null
mapfile -t all < <(sed -n 's/^set(ZEF_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/CMakeLists.txt | tr ' ' '\n')
[ $# -gt 0 ] && targets=("$@") || targets=("${all[@]}")
cmake --build "$build" -j "${ZEF_JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null

zef=""
[ -x build/bin/zef ] && zef=$(pwd)/build/bin/zef
rm -rf "$build/seeds"
python3 fuzz/make_seeds.py "$build/seeds" $zef

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/seeds/$target"
  regressions=()
  [ -d "fuzz/regressions/$target" ] && regressions=("$(pwd)/fuzz/regressions/$target")
  # Paths and dates are short; archives need room for a few entries. The
  # single-entry read sets aside no more than an entry's data can give (at
  # most 1032 bytes per byte of a 64 KiB input), so the default malloc limit
  # (the resident-memory limit) holds every target. Archive targets also get
  # the record signatures as a dictionary.
  options=(-rss_limit_mb=2048)
  case "$target" in
    *archive* | *extract*) max_len=65536 options+=("-dict=$(pwd)/fuzz/archive.dict") ;;
    # zef's own lines on standard error would only fill the log.
    *zef_commands*) max_len=65536 options+=("-dict=$(pwd)/fuzz/archive.dict" -close_fd_mask=2) ;;
    *) max_len=1024 ;;
  esac
  echo "== $target (${seconds} s)"
  "$build/bin/$target" -max_total_time="$seconds" -timeout=10 "${options[@]}" -max_len="$max_len" \
    -artifact_prefix="$build/findings/$target-" -print_final_stats=1 \
    "$corpus" "$build/seeds/$target" "${regressions[@]}" 2>"$build/$target.log" ||
    { tail -60 "$build/$target.log"; echo "fuzz: $target found a failure"; exit 1; }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$target.log" || true
done
echo "fuzz: no findings"
