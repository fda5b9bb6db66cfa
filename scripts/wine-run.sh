#!/bin/sh
# Runs a Windows program of the cross-build under Wine: the emulator CMake
# and ctest put in front of every test and tool of a MinGW-w64 build.
# The MinGW runtime is linked into every binary, so no WINEPATH is set up:
# a program that still needed a runtime DLL would fail here as it would on
# Windows. One Wine prefix per user serves every run; scripts/test.sh keeps
# one wineserver running.
WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/zef-wine-$(id -u)}
WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX WINEDEBUG
exec /usr/lib/wine/wine64 "$@"
