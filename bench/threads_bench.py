#!/usr/bin/env python3
"""The thread-count curve of zef create -T (the C writer) beside Info-ZIP
zip -6 and 7z -tzip -mx=1 -mmt=8: wall time (median of --runs), archive size and
peak resident memory of each build, on three corpora made by gen_corpus
and a copy of /usr/include. Writes bench/results/threads.md.

  bench/threads_bench.py --host BUILD/bin/writer_host --gen BUILD/bin/gen_corpus
      [--zef BUILD/bin/zef] [--before OTHER/bin/writer_host] [--work DIR] [--runs N]

writer_host is the C writer alone on the paths; --before is the same host
linked with an earlier library, for the one-thread comparison; --zef adds
zef create -q -TN for each thread count."""
import argparse
import filecmp
import os
import platform
import shlex
import shutil
import statistics
import subprocess
import sys
import time

MiB = 1 << 20
THREADS = (1, 2, 4, 8)


def run(cmd, cwd=None):
    subprocess.run(cmd, shell=True, check=True, cwd=cwd, stdout=subprocess.DEVNULL)


def make_corpora(work, gen):
    os.makedirs(work, exist_ok=True)
    made = []
    large = os.path.join(work, "large")
    if not os.path.exists(large + ".done"):
        shutil.rmtree(large, ignore_errors=True)
        os.makedirs(large)
        for i in range(1, 5):
            run("%s mixed %s/mixed-%d.bin %d %d" % (gen, large, i, 75 * MiB, 20 + i))
        open(large + ".done", "w").close()
    made.append(("four large files (300 MiB)", "large"))
    include = os.path.join(work, "include")
    if not os.path.exists(include + ".done"):
        shutil.rmtree(include, ignore_errors=True)
        run("cp -rL /usr/include %s 2>/dev/null || true" % shlex.quote(include))
        run("find %s -type l -delete" % shlex.quote(include))
        open(include + ".done", "w").close()
    made.append(("/usr/include", "include"))
    small = os.path.join(work, "small")
    if not os.path.exists(small + ".done"):
        shutil.rmtree(small, ignore_errors=True)
        run("%s tree %s 20000 4096 13" % (gen, small))
        open(small + ".done", "w").close()
    made.append(("20,000 small files", "small"))
    return made


def timed(cmd, cwd, out, runs):
    times = []
    for _ in range(runs):
        if os.path.exists(out):
            os.remove(out)
        start = time.perf_counter()
        run(cmd, cwd)
        times.append(time.perf_counter() - start)
    if os.path.exists(out):
        os.remove(out)
    p = subprocess.run("/usr/bin/time -f %%M sh -c %s" % shlex.quote(cmd), shell=True, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    peak = int(p.stderr.strip().splitlines()[-1])
    return statistics.median(times), peak, os.path.getsize(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--gen", required=True)
    ap.add_argument("--before")
    ap.add_argument("--zef")
    ap.add_argument("--work", default="/tmp/zef-threads-bench")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "results", "threads.md"))
    opts = ap.parse_args()
    host = os.path.abspath(opts.host)
    corpora = make_corpora(opts.work, os.path.abspath(opts.gen))
    outdir = os.path.join(opts.work, "out")
    os.makedirs(outdir, exist_ok=True)
    load_before = os.getloadavg()
    lines = ["# The thread-count curve of the C writer and zef create -T", "",
             "bench/threads_bench.py on %s, %d cores; median of %d runs, peak resident memory "
             "of one more run (/usr/bin/time). Level 6 for the writer. " % (
                 platform.node() or "this machine", os.cpu_count(), opts.runs) +
             "The machine was shared with other builds while this ran: 1-minute load %.1f "
             "before, %%s after." % load_before[0], ""]
    for title, folder in corpora:
        rows = []
        outs = {}
        jobs = []
        if opts.before:
            jobs.append(("writer, earlier library, 1 thread", "%s 1 6 %%s %s" % (
                shlex.quote(os.path.abspath(opts.before)), folder), "before"))
        for t in THREADS:
            jobs.append(("writer, %d thread%s" % (t, "s" if t > 1 else ""),
                         "%s %d 6 %%s %s" % (shlex.quote(host), t, folder), "t%d" % t))
        if opts.zef:
            for t in THREADS:
                jobs.append(("zef create -T%d" % t, "%s create -q -T%d %%s %s" % (
                    shlex.quote(os.path.abspath(opts.zef)), t, folder), "zef%d" % t))
        jobs.append(("Info-ZIP zip -6", "zip -qr -6 %%s %s" % folder, "zip"))
        jobs.append(("7z a -tzip -mx=1 -mmt=8", "7z a -tzip -mx=1 -mmt=8 -bd -bso0 %%s %s" % folder, "7z"))
        for name, cmd, key in jobs:
            out = os.path.join(outdir, "%s-%s.zip" % (folder, key))
            # The last run's archive stays for the byte comparison.
            seconds, peak, size = timed(cmd % shlex.quote(out), opts.work, out, opts.runs)
            outs[key] = out
            rows.append((name, seconds, peak, size))
            print("%-28s %-38s %8.3f s %9d KiB %12d" % (folder, name, seconds, peak, size), file=sys.stderr)
        same = all(filecmp.cmp(outs["t1"], outs["t%d" % t], shallow=False) for t in THREADS)
        if opts.zef:
            same = same and all(filecmp.cmp(outs["zef1"], outs["zef%d" % t], shallow=False)
                                for t in THREADS)
        zip_seconds = [r[1] for r in rows if r[0].startswith("Info-ZIP")][0]
        z7_seconds = [r[1] for r in rows if r[0].startswith("7z")][0]
        zip_size = [r[3] for r in rows if r[0].startswith("Info-ZIP")][0]
        lines += ["## %s" % title, "",
                  "| build | time (s) | x zip -6 | x 7z -mx=1 | peak memory (MiB) | archive (bytes) | x zip -6 size |",
                  "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"]
        for name, seconds, peak, size in rows:
            lines.append("| %s | %.3f | %.2f | %.2f | %.1f | %d | %.4f |" % (
                name, seconds, seconds / zip_seconds, seconds / z7_seconds, peak / 1024.0, size,
                size / zip_size))
        lines += ["", "Archives of 1, 2, 4 and 8 threads byte-identical (writer and zef create each): %s." % (
            "yes" if same else "NO"), ""]
    lines[2] = lines[2] % ("%.1f" % os.getloadavg()[0])
    with open(opts.out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
