#!/usr/bin/env bash
# zef list and zef cat, where process start-up and the reading of the
# directory are most of the time, side by side with unzip -l and unzip -p:
# the listing of a /usr/include archive, the last of 20,000 entries, and a
# one-entry archive (start-up alone). Prints hyperfine medians, the ratios
# to unzip, the time the dynamic loader takes and the page faults.
# Archives are made once, by Info-ZIP, in the work folder.
# Usage: bench/startup_bench.sh BUILD_DIR [WORK_DIR] [RUNS]
#   (BUILD_DIR built with -DZEF_BUILD_BENCH=ON, for gen_corpus)
set -euo pipefail
build=$(realpath "$1")
work=${2:-/tmp/zef-startup-bench}
runs=${3:-40}
zef=$build/bin/zef
mkdir -p "$work"
cd "$work"

if [ ! -f include.zip ]; then
  rm -rf include
  # Links resolved, as zip -r stores what they point to.
  cp -rL /usr/include include 2>/dev/null || true
  find include -type l -delete
  zip -qr -6 include.zip include
fi
if [ ! -f small.zip ]; then
  rm -rf small
  "$build/bin/gen_corpus" tree small 20000 4096 13
  zip -qr -6 small.zip small
fi
if [ ! -f one.zip ]; then
  python3 -c 'import zipfile; zipfile.ZipFile("one.zip", "w").writestr("a.txt", "hello\n")'
fi
last=$(python3 -c '
import zipfile
names = [i.filename for i in zipfile.ZipFile("small.zip").infolist() if not i.filename.endswith("/")]
print(names[-1])')

echo "== $(date -u +%FT%TZ), load $(cut -d" " -f1-3 /proc/loadavg), $(nproc) cores"
echo "include.zip: $(unzip -Z1 include.zip | wc -l) entries; small.zip: $(unzip -Z1 small.zip | wc -l) entries, last file $last"

# Each pair alternates in one hyperfine run, so that both see the same load.
hyperfine -N -w 5 -r "$runs" --style none --output=null --export-json times.json \
  -n "zef list include" "$zef list include.zip" \
  -n "unzip -l include" "unzip -l include.zip" \
  -n "zef cat last of small" "$zef cat small.zip $last" \
  -n "unzip -p last of small" "unzip -p small.zip $last" \
  -n "zef cat one" "$zef cat one.zip a.txt" \
  -n "unzip -p one" "unzip -p one.zip a.txt" \
  -n "zef --version" "$zef --version" >/dev/null
python3 - <<'PY'
import json
rows = {r["command"]: r for r in json.load(open("times.json"))["results"]}
def median(name):
    return rows[name]["median"] * 1000
print("| job | zef median ms | unzip median ms | ratio |")
print("|---|---:|---:|---:|")
for job, ours, theirs in (("list /usr/include", "zef list include", "unzip -l include"),
                          ("cat last of 20,000", "zef cat last of small", "unzip -p last of small"),
                          ("cat of a one-entry archive", "zef cat one", "unzip -p one")):
    print("| %s | %.2f | %.2f | %.2fx |" % (job, median(ours), median(theirs),
                                           median(ours) / median(theirs)))
print("| zef --version | %.2f | | |" % median("zef --version"))
PY

echo "== dynamic loader (median cycles of 15 runs, LD_DEBUG=statistics)"
loader_cycles() {
  for _ in $(seq 15); do
    LD_DEBUG=statistics "$@" 2>&1 >/dev/null | sed -n 's/.*total startup time in dynamic loader: \([0-9]*\) cycles.*/\1/p'
  done | sort -n | sed -n 8p
}
echo "zef cat one: $(loader_cycles "$zef" cat one.zip a.txt); unzip -p one: $(loader_cycles unzip -p one.zip a.txt)"

if command -v perf >/dev/null; then
  echo "== page faults (perf stat)"
  for command in "$zef list include.zip" "unzip -l include.zip" "$zef cat small.zip $last" \
    "unzip -p small.zip $last"; do
    faults=$(perf stat -x, -e page-faults $command 2>&1 >/dev/null | sed -n 's/^\([0-9]*\),.*page-faults.*/\1/p')
    echo "${command/#$build\/bin\//}: $faults"
  done
fi
