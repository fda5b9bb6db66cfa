#!/usr/bin/env bash
# The directory index against Info-ZIP: 2,000 named entries extracted from a
# 100,000-entry archive, and the listing of a 1,000,000-entry archive (time
# and peak memory); then zef_locate per call (micro_bench). Archives are
# made by Python's zipfile, once, in the work folder.
# Usage: bench/directory_bench.sh BUILD_DIR [WORK_DIR]   (BUILD_DIR built with -DZEF_BUILD_BENCH=ON)
set -euo pipefail
build=$(realpath "$1")
work=${2:-/tmp/zef-directory-bench}
mkdir -p "$work"
cd "$work"
zef=$build/bin/zef
if [ ! -f 100k.zip ]; then
  python3 - <<'PY'
import random, zipfile
with zipfile.ZipFile("100k.zip", "w") as z:
    for i in range(100000):
        z.writestr("d%03d/f%06d.txt" % (i % 1000, i), "x%d" % i)
with zipfile.ZipFile("1m.zip", "w") as z:
    for i in range(1000000):
        z.writestr("d%04d/f%07d" % (i % 5000, i), b"")
random.seed(1)
names = ["d%03d/f%06d.txt" % (i % 1000, i) for i in random.sample(range(100000), 2000)]
open("names.txt", "w").write("\n".join(names) + "\n")
PY
fi
names=$(tr '\n' ' ' < names.txt)
echo "== 2,000 named entries of 100,000"
hyperfine -w 1 -r 5 -N --prepare 'rm -rf out' -n "zef extract" -n "unzip" \
  "$zef extract -q -d out 100k.zip $names" "unzip -qo 100k.zip $names -d out" 2>&1 |
  grep -E "Time|faster|Benchmark"
echo "== listing 1,000,000 entries"
hyperfine -w 1 -r 5 -N -n "zef list" -n "unzip -l" --output=null \
  "$zef list 1m.zip" "unzip -l 1m.zip" 2>&1 | grep -E "Time|faster|Benchmark"
/usr/bin/time -f "zef list 1m.zip: peak %M KiB" "$zef" list 1m.zip >/dev/null
/usr/bin/time -f "unzip -l 1m.zip: peak %M KiB" unzip -l 1m.zip >/dev/null
echo "== zef_locate on an open 100,000-entry archive"
"$build/bin/micro_bench" --benchmark_filter=ZefLocate 2>&1 | grep BM_
