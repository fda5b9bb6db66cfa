#!/usr/bin/env bash
# Installs what is missing, builds the library and zef, and runs the main
# job: zef packs a folder (the sample shipped in examples/ unless another is
# given), lists the archive, unpacks it into a temporary folder and compares
# the result with the original.
#
#   scripts/demo.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
# The tests are left to scripts/test.sh, which turns them back on.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEF_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "${ZEF_JOBS:-$(nproc)}" --target zef

zef=$PWD/build/bin/zef
source=${1:-examples/sample}
[ -d "$source" ] || { echo "demo: '$source' is not a folder" >&2; exit 2; }
parent=$(cd "$(dirname "$source")" && pwd)
name=$(basename "$(cd "$source" && pwd)")

work=$(mktemp -d "${TMPDIR:-/tmp}/zef-demo-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== zef create $work/demo.zef $name (in $parent)"
(cd "$parent" && "$zef" create "$work/demo.zef" "$name")
echo "== zef list"
"$zef" list "$work/demo.zef"
echo "== zef test"
"$zef" test "$work/demo.zef"
echo "== zef extract -d $work/out"
"$zef" extract -d "$work/out" "$work/demo.zef"
echo "== compare"
diff -r "$parent/$name" "$work/out/$name"
first=$(cd "$parent" && find "$name" -type f | LC_ALL=C sort | head -n 1)
if [ -n "$first" ]; then
  echo "== zef cat $first"
  "$zef" cat "$work/demo.zef" "$first" | cmp - "$parent/$first"
  "$zef" cat "$work/demo.zef" "$first" | head -n 3
fi
echo "demo: $(find "$parent/$name" | wc -l) files and folders packed, unpacked and identical"
