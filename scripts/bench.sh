#!/usr/bin/env bash
# Installs what is missing, builds an optimized tree with the bench tools,
# generates the corpora (once, deterministically) and runs the side-by-side
# benchmark. The report goes to bench/results/latest.md.
# Usage: scripts/bench.sh [--quick] [--runs N] [--only create,extract,list,cat]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh bench
build=${ZEF_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEF_BUILD_BENCH=ON -DZEF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 8 >/dev/null
python3 bench/bench.py --build "$build" "$@"
