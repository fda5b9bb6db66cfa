#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what landed there, then
# builds a host program against that copy twice, once through find_package
# and once through pkg-config, and runs both builds.
#
#   install_test.sh BUILD PROJECT SOURCE PROGRAM COMPILER FLAGS C_SOURCE C_PROGRAM C_COMPILER
#
# PROJECT is the host's CMake project folder, SOURCE the C++ host's one
# source file, PROGRAM the executable the project makes of it; FLAGS are the
# extra compiler flags the library was built with (sanitizers), empty
# otherwise. C_SOURCE and C_PROGRAM are the project's C host, which lists
# the archive the C++ host made, through the entries interface.
set -euo pipefail

build=$1
project=$2
source=$3
program=$4
compiler=$5
flags=$6
c_source=$7
c_program=$8
c_compiler=$9

work=$(mktemp -d "${TMPDIR:-/tmp}/zef-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "install test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

library=$(find "$prefix" -name 'libzefarchiver.so' | head -n 1)
[ -n "$library" ] || fail "libzefarchiver.so not installed"
libdir=$(dirname "$library")
version=$(sed -n 's/^#define ZEFARCHIVER_VERSION_STRING "\(.*\)"$/\1/p' \
  "$prefix/include/zefarchiver/version.h")
major=${version%%.*}
[ -f "$libdir/libzefarchiver.so.$version" ] || fail "libzefarchiver.so.$version missing"
[ "$(readlink "$libdir/libzefarchiver.so")" = "libzefarchiver.so.$major" ] ||
  fail "libzefarchiver.so is not a link to libzefarchiver.so.$major"
[ "$(readlink "$libdir/libzefarchiver.so.$major")" = "libzefarchiver.so.$version" ] ||
  fail "libzefarchiver.so.$major is not a link to libzefarchiver.so.$version"
# grep reads to the end: with -q it would stop at the match and leave
# objdump to die of a closed pipe, which pipefail takes for a failure.
objdump -p "$library" | grep "SONAME *libzefarchiver.so.$major\$" >/dev/null ||
  fail "the SONAME is not libzefarchiver.so.$major"
for header in zefarchiver zefarchiver_c entries export handlers reader utilities version writer; do
  [ -f "$prefix/include/zefarchiver/$header.h" ] || fail "header $header.h not installed"
done
[ -f "$libdir/cmake/zefarchiver/zefarchiverConfig.cmake" ] || fail "CMake package not installed"
# The Boost headers usually sit in /usr/include, where a host finds them
# anyway; so check that the target declares them rather than trust the build.
grep -q 'INTERFACE_LINK_LIBRARIES ".*Boost::headers' "$libdir/cmake/zefarchiver/zefarchiverTargets.cmake" ||
  fail "zefarchiver::zefarchiver does not bring the Boost headers along"
[ -f "$libdir/pkgconfig/zefarchiver.pc" ] || fail "zefarchiver.pc not installed"
if [ -e "$build/bin/zef" ]; then
  [ -x "$prefix/bin/zef" ] || fail "zef not installed"
  "$prefix/bin/zef" --version | grep -x "zef $version" >/dev/null || fail "the installed zef does not run"
fi

echo "== find_package"
cmake -S "$project" -B "$work/host-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/host-build" >/dev/null
mkdir "$work/run1"
"$work/host-build/$program" "$work/run1"

# The C host lists the archive and reads each entry back.
check_c_host() {
  local listing
  listing=$("$1" "$work/run1/example.zef") || fail "the C host failed on the archive"
  for name in hello.txt config/ config/settings.ini; do
    grep -q " $name\$" <<<"$listing" || fail "the C host does not list $name: $listing"
  done
  [ "$("$1" "$work/run1/example.zef" hello.txt)" = "Hello from zefarchiver" ] ||
    fail "the C host does not print hello.txt"
}
check_c_host "$work/host-build/$c_program"

echo "== pkg-config"
export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion zefarchiver)" = "$version" ] || fail "pkg-config reports another version"
# shellcheck disable=SC2046,SC2086
"$compiler" -std=c++17 $flags "$source" \
  $(pkg-config --cflags zefarchiver) $(pkg-config --libs zefarchiver) \
  -Wl,-rpath,"$libdir" -o "$work/host-pc"
mkdir "$work/run2"
"$work/host-pc" "$work/run2"
# shellcheck disable=SC2046,SC2086
"$c_compiler" -std=c99 -Wall -Wextra -pedantic -Werror $flags "$c_source" \
  $(pkg-config --cflags zefarchiver) $(pkg-config --libs zefarchiver) \
  -Wl,-rpath,"$libdir" -o "$work/c-host-pc"
check_c_host "$work/c-host-pc"
