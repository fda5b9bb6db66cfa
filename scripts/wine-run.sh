#!/bin/sh
# Runs a Windows program of the cross-build under Wine: the emulator CMake
# and ctest put in front of every test and tool of a MinGW-w64 build.
# The MinGW runtime DLLs are found through WINEPATH. One Wine prefix per
# user serves every run; scripts/test.sh keeps one wineserver running.
WINEPATH="/usr/lib/gcc/x86_64-w64-mingw32/12-posix;/usr/x86_64-w64-mingw32/lib${WINEPATH:+;$WINEPATH}"
WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/zef-wine-$(id -u)}
WINEDEBUG=${WINEDEBUG:--all}
export WINEPATH WINEPREFIX WINEDEBUG
exec /usr/lib/wine/wine64 "$@"
