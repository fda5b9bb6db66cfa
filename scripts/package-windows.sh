#!/usr/bin/env bash
# Makes the Windows release bundle, dist/zefarchiver-VERSION-win64.zip, from
# the MinGW-w64 cross-build: the installed (stripped) DLL and zef.exe in
# bin/, both import libraries and the module-definition file in lib/ (with
# the CMake package for MinGW hosts), the headers in include/, README.md,
# and the licence notes of the libraries linked in. Everything sits under
# one folder named like the zip. The zip is made by the Linux build's zef.
#
# Usage: package-windows.sh [WINDOWS_BUILD [LINUX_ZEF]]
#   WINDOWS_BUILD  a configured cross-build (default build-windows; made
#                  when missing, without tests)
#   LINUX_ZEF      zef for Linux (default build/bin/zef; built in
#                  build-package-host when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

windows_build=${1:-build-windows}
host_zef=${2:-build/bin/zef}
jobs=${ZEF_JOBS:-$(nproc)}

version=$(sed -n 's/^#define ZEFARCHIVER_VERSION_STRING "\(.*\)"$/\1/p' include/zefarchiver/version.h)
name=zefarchiver-$version-win64

if [ ! -f "$windows_build/CMakeCache.txt" ]; then
  cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEF_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$windows_build" -j "$jobs" --target zefarchiver zef
if [ ! -x "$host_zef" ]; then
  cmake -S . -B build-package-host -DCMAKE_BUILD_TYPE=Release -DZEF_BUILD_TESTS=OFF >/dev/null
  cmake --build build-package-host -j "$jobs" --target zef
  host_zef=build-package-host/bin/zef
fi
host_zef=$(realpath "$host_zef")

stage=$(mktemp -d "${TMPDIR:-/tmp}/zef-package-XXXXXX")
trap 'rm -rf "$stage"' EXIT
bundle=$stage/$name
cmake --install "$windows_build" --prefix "$bundle" >/dev/null
# Nothing of Linux's packaging belongs in a Windows bundle.
rm -rf "$bundle/lib/pkgconfig"

# What ships is checked as it ships: stripped, standing alone, its exports
# and module-definition file as listed.
bash tests/api/check_windows_binary.sh "$bundle/bin/zefarchiver.dll" "$version" >/dev/null
bash tests/api/check_windows_binary.sh "$bundle/bin/zef.exe" "$version" zefarchiver.dll >/dev/null
bash tests/api/check_dll_exports.sh "$bundle/bin/zefarchiver.dll" tests/api/exported_symbols.txt \
  "$bundle/lib/zefarchiver.def" >/dev/null
for file in bin/zefarchiver.dll bin/zef.exe lib/libzefarchiver.dll.a lib/zefarchiver.lib \
  lib/zefarchiver.def include/zefarchiver/zefarchiver_c.h; do
  [ -f "$bundle/$file" ] || { echo "package: $file was not installed" >&2; exit 1; }
done
if x86_64-w64-mingw32-objdump -h "$bundle/bin/zefarchiver.dll" | grep -q '\.debug_'; then
  echo "package: the installed DLL still carries debug information" >&2
  exit 1
fi

cp README.md "$bundle/"
mkdir "$bundle/licences"
cp packaging/windows/THIRD-PARTY.txt "$bundle/licences/"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$bundle/licences/zlib.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$bundle/licences/mingw-w64.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$bundle/licences/gcc-runtime.txt"

mkdir -p "$root/dist"
rm -f "$root/dist/$name.zip"
(cd "$stage" && "$host_zef" create -q -9 "$root/dist/$name.zip" "$name")
echo "dist/$name.zip: $(stat -c %s "$root/dist/$name.zip") bytes"
