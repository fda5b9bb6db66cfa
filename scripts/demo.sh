#!/usr/bin/env bash
# Installs what is missing, builds the library, and runs the main job: a
# small host that installs its handlers and has the library report a
# message through them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
# The tests are left to scripts/test.sh, which turns them back on.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEF_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "${ZEF_JOBS:-$(nproc)}" --target zefarchiver
mkdir -p build/bin

# Built as any host would be: against the public header and the shared
# library alone.
g++ -std=c++17 -Wall -Wextra -Werror -Iinclude examples/report_message.cpp \
  -Lbuild/lib -lzefarchiver -Wl,-rpath,"$PWD/build/lib" -o build/bin/report_message
build/bin/report_message "$@"
