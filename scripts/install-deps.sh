#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Usage: scripts/install-deps.sh [build|test|bench|fuzz|windows]
set -euo pipefail

kind=${1:-build}
# ISA-L and libdeflate are the fast codecs; every kind of build uses them.
packages=(cmake g++ make pkg-config zlib1g-dev libboost-dev libisal-dev libdeflate-dev)
case "$kind" in
  # locales: the charmaps from which the tests make a Shift_JIS locale.
  test) packages+=(libgtest-dev zip unzip python3 clang-format binutils libarchive-tools p7zip-full strace
    locales) ;;
  bench) packages+=(libbenchmark-dev hyperfine zip unzip python3 libarchive-tools p7zip-full time linux-perf valgrind) ;;
  fuzz) packages+=(clang-14 libclang-rt-14-dev zip python3) ;;
  # The cross-build for 64-bit Windows and Wine to run it; locales for the
  # Japanese run (code page 932); llvm-dlltool for zefarchiver.lib, and
  # clang and lld-link for the host linked as Microsoft's tools link.
  windows) packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    binutils-mingw-w64-x86-64 libz-mingw-w64-dev libgtest-dev wine64 wine locales zip unzip
    python3 llvm-14 clang-14 lld-14) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
