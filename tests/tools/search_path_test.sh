#!/usr/bin/env bash
# The library search path zef carries names no folder that depends on where
# it is run: no empty entry (the current folder), no relative one. A library
# planted in the folder being unpacked would otherwise be loaded.
# Usage: search_path_test.sh ZEF READELF
set -euo pipefail
zef=$1
readelf=$2
paths=$("$readelf" -d "$zef" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
echo "search path: '$paths'"
[ -n "$paths" ] || { echo "no search path"; exit 1; }
IFS=: read -r -a entries <<<"$paths:"
# The split of "a:" gives one entry; of "a::" or ":a:" an empty one among them.
for entry in "${entries[@]}"; do
  case $entry in
    /* | '$ORIGIN' | '$ORIGIN/'*) ;;
    *) echo "entry '$entry' depends on the current folder"; exit 1 ;;
  esac
done
[[ $paths != *: && $paths != :* && $paths != *::* ]] || { echo "an empty entry"; exit 1; }
