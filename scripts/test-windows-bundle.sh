#!/usr/bin/env bash
# Tries the Windows release bundle as a user who downloads it would: it is
# unpacked into an empty folder and run in a fresh Wine prefix, with no
# WINEPATH, so that only Windows' own DLLs and the bundle are there.
# zef.exe makes, lists, tests and unpacks an archive; a C host built with
# MinGW-w64 against the bundle's headers and libzefarchiver.dll.a, and one
# built for the MSVC target and linked by lld-link against zefarchiver.lib,
# run with zefarchiver.dll copied beside them.
# Usage: test-windows-bundle.sh dist/zefarchiver-VERSION-win64.zip
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
zip=$(realpath "$1")
name=$(basename "$zip" .zip)
version=$(sed -n 's/^#define ZEFARCHIVER_VERSION_STRING "\(.*\)"$/\1/p' \
  "$root/include/zefarchiver/version.h")

work=$(mktemp -d "${TMPDIR:-/tmp}/zef-bundle-XXXXXX")
export WINEPREFIX=$work/wine-prefix
export WINEDEBUG=-all
unset WINEPATH
mkdir "$WINEPREFIX"
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
run() { /usr/lib/wine/wine64 "$@"; }

fail() {
  echo "bundle: $*" >&2
  exit 1
}

mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"
bundle=$work/unpacked/$name
[ -d "$bundle" ] || fail "the zip holds no folder $name"
zef=$bundle/bin/zef.exe

echo "== zef.exe from the bundle"
[ "$(run "$zef" --version | tr -d '\r')" = "zef $version" ] || fail "zef.exe --version"
mkdir -p "$work/trip/tree/sub"
cd "$work/trip"
printf 'a small file\n' >tree/a.txt
head -c 50000 /dev/urandom >tree/sub/data.bin
run "$zef" create -q trip.zef tree
run "$zef" list trip.zef | tr -d '\r' | grep -q 'tree/sub/data.bin' || fail "zef.exe list"
run "$zef" test trip.zef >/dev/null || fail "zef.exe test"
run "$zef" extract -q -d back trip.zef
diff -r tree back/tree || fail "the tree came back different"
unzip -tq trip.zef >/dev/null || fail "unzip -t finds fault with what zef.exe wrote"

echo "== a C host built with MinGW-w64 against the bundle"
mkdir "$work/c-host"
cd "$work/c-host"
cp "$bundle/bin/zefarchiver.dll" .
x86_64-w64-mingw32-gcc-posix -std=c11 -Wall -Wextra -Wpedantic -Werror -static \
  -I"$bundle/include" "$root/tests/api/c_host_test.c" "$bundle/lib/libzefarchiver.dll.a" \
  -o c_host.exe
run ./c_host.exe | tr -d '\r' | grep -qx 'c host: every check held' || fail "the MinGW C host failed"

echo "== a host linked by lld-link against zefarchiver.lib"
mkdir "$work/msvc-host"
cd "$work/msvc-host"
cp "$bundle/bin/zefarchiver.dll" .
dlltool=$(command -v llvm-dlltool || command -v llvm-dlltool-14)
"$dlltool" -m i386:x86-64 -d "$root/tests/api/msvc_host_kernel32.def" -l kernel32.lib
"$(command -v clang-14 || command -v clang)" --target=x86_64-pc-windows-msvc -ffreestanding \
  -std=c11 -Wall -Wextra -Werror -O1 -I"$bundle/include" -c "$root/tests/api/msvc_host_test.c" \
  -o host.obj
"$(command -v lld-link || command -v lld-link-14)" /nologo /entry:Start /subsystem:console \
  /nodefaultlib /out:msvc_host.exe host.obj "$bundle/lib/zefarchiver.lib" kernel32.lib
run ./msvc_host.exe | tr -d '\r' | grep -qx 'msvc host: every check held' ||
  fail "the host linked against zefarchiver.lib failed"
echo "bundle OK"
