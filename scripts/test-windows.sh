#!/usr/bin/env bash
# The Windows step of the tests: cross-builds zefarchiver.dll, zef.exe and
# the tests with MinGW-w64, runs the tests under Wine twice (LANG=C.UTF-8,
# code page 1252; LANG=ja_JP.UTF-8, code page 932), and round-trips a tree
# with names of every script through zef.exe in both, checked with unzip,
# bsdtar and Python on the Linux side. Then it makes the release bundle and
# tries it in a fresh Wine prefix. One wineserver serves the whole step
# (and one more the fresh prefix).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh windows
jobs=${ZEF_JOBS:-$(nproc)}
start=$(date +%s)

if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "== making the ja_JP.UTF-8 locale"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

build=build-windows
export WINEPREFIX=$PWD/$build/wine-prefix
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# Persistent until killed: every test and tool start reuses it. One left
# running by an interrupted run serves as well.
/usr/lib/wine/wineserver -p 2>/dev/null || true
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
# A new prefix is set up here once (some seconds), not inside the first
# test discovery of the build, which has a time limit.
/usr/lib/wine/wine64 wineboot --init

echo "== Windows cross-build"
cmake -S . -B $build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEF_WERROR=ON -DZEF_BUILD_TESTS=ON >/dev/null
LANG=C.UTF-8 cmake --build $build -j "$jobs"

for lang in C.UTF-8 ja_JP.UTF-8; do
  echo "== Windows tests under Wine, LANG=$lang"
  # Under a heavy load Wine sometimes fails to start a program at all
  # ("could not load kernel32.dll", status c000011f) before any of the
  # test's code runs. Tests that failed are run once more, one at a time,
  # and must pass then; the first failures stay in the log above. A start
  # that hangs instead (wine64 idle, the program never begun) is cut at the
  # timeout, far above the slowest test's time on two cores.
  if ! LANG=$lang LC_ALL=$lang ctest --test-dir $build --output-on-failure -j "$jobs" \
    --timeout 600 </dev/null; then
    echo "== the failed Windows tests once more, one at a time, LANG=$lang"
    # -FA: the fixture around the kept archives is not run again (its
    # set-up would empty the folder the first run filled).
    LANG=$lang LC_ALL=$lang ctest --test-dir $build --output-on-failure --rerun-failed -FA '.*' \
      --timeout 600 </dev/null
  fi
done

for lang in C.UTF-8 ja_JP.UTF-8; do
  echo "== zef.exe round trip with names of every script, LANG=$lang"
  LANG=$lang LC_ALL=$lang bash scripts/windows-round-trip.sh "$build/bin/zef.exe"
done

echo "== the release bundle, tried in a fresh Wine prefix"
bundle_start=$(date +%s)
linux_zef=build/bin/zef
[ -x "$linux_zef" ] || linux_zef=build-package-host/bin/zef
bash scripts/package-windows.sh $build "$linux_zef"
version=$(sed -n 's/^#define ZEFARCHIVER_VERSION_STRING "\(.*\)"$/\1/p' include/zefarchiver/version.h)
bash scripts/test-windows-bundle.sh "dist/zefarchiver-$version-win64.zip"
echo "== the bundle took $(($(date +%s) - bundle_start)) s"

echo "== Windows step took $(($(date +%s) - start)) s"
