#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs the
# example host against that copy: once through find_package, once through
# pkg-config. Arguments: build folder, source folder, C++ compiler, and the
# extra compiler flags the library was built with.
set -euo pipefail

build=$1
source=$2
compiler=$3
flags=${4:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/zef-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

libdir=$(dirname "$(find "$prefix" -name 'libzefarchiver.so' | head -n 1)")
for f in libzefarchiver.so libzefarchiver.so.1 libzefarchiver.so.1.0.0; do
  [ -e "$libdir/$f" ] || { echo "missing $libdir/$f"; exit 1; }
done
[ -L "$libdir/libzefarchiver.so" ] && [ -L "$libdir/libzefarchiver.so.1" ] ||
  { echo "the SONAME links are not links"; exit 1; }
[ -f "$prefix/include/zefarchiver/zefarchiver.h" ] || { echo "headers not installed"; exit 1; }
"$prefix/bin/zef" --version | grep -q '^zef 1\.' || { echo "installed zef does not run"; exit 1; }

echo "== find_package"
cmake -S "$source/examples" -B "$work/example-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/example-build" >/dev/null
mkdir "$work/run1"
"$work/example-build/embed_zefarchiver" "$work/run1"

echo "== pkg-config"
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086
"$compiler" -std=c++17 $flags "$source/examples/embed_zefarchiver.cpp" \
  $(pkg-config --cflags zefarchiver) $(pkg-config --libs zefarchiver) \
  -Wl,-rpath,"$libdir" -o "$work/embed_pc"
mkdir "$work/run2"
"$work/embed_pc" "$work/run2"
