#!/usr/bin/env bash
# The Windows form of the exported-symbols test: zefarchiver.dll's export
# table, demangled, holds exactly the symbols of the list; and the
# module-definition file, when given, names exactly those with C linkage.
# Usage: check_dll_exports.sh zefarchiver.dll exported_symbols.txt [zefarchiver.def]
set -euo pipefail
export LC_ALL=C
dll=$1
list=$2
def_file=${3:-}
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

if [ -n "$def_file" ]; then
  in_def=$(sed -n '/^EXPORTS/,$p' "$def_file" | sed -n 's/^[[:space:]]\{1,\}\([A-Za-z_][A-Za-z0-9_]*\)[[:space:]]*$/\1/p' | sort)
  with_c_linkage=$(grep -v '(' <<<"$expected" | sort)
  if [ "$in_def" != "$with_c_linkage" ]; then
    echo "$(basename "$def_file") and the C entry points differ (< in the file, > exported):"
    diff <(echo "$in_def") <(echo "$with_c_linkage") || true
    exit 1
  fi
  echo "$(echo "$in_def" | wc -l) C entry points in $(basename "$def_file"), as exported"
fi
