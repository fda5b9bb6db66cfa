#!/usr/bin/env bash
# The Windows form of the exported-symbols test: zefarchiver.dll's export
# table, demangled, holds exactly the symbols of the list.
# Usage: check_dll_exports.sh zefarchiver.dll exported_symbols.txt
set -euo pipefail
export LC_ALL=C
dll=$1
list=$2
exported=$(x86_64-w64-mingw32-objdump -p "$dll" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' |
  x86_64-w64-mingw32-c++filt | sort)
expected=$(grep -v '^#' "$list" | grep -v '^$' | sort)
if [ "$exported" != "$expected" ]; then
  echo "export table and list differ (< exported, > expected):"
  diff <(echo "$exported") <(echo "$expected") || true
  exit 1
fi
echo "$(echo "$exported" | wc -l) symbols exported, as listed"
