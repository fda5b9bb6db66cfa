#!/usr/bin/env python3
"""zef extract's thread-count curve beside bsdtar and unzip: wall time
(median of hyperfine --runs, each run into an empty folder), and peak
resident memory of one run, on 20,000 small files, a copy of
/usr/include and (with --gen) four large files of 75 MiB, all zipped by
Info-ZIP zip -6. Writes bench/results/extract-threads.md.

  bench/extract_threads_bench.py --zef BUILD/bin/zef [--gen BUILD/bin/gen_corpus]
      [--work DIR] [--runs N]"""
import argparse
import json
import os
import platform
import random
import shlex
import shutil
import subprocess
import sys

THREADS = (1, 2, 4, 8)


def run(cmd, cwd=None):
    subprocess.run(cmd, shell=True, check=True, cwd=cwd, stdout=subprocess.DEVNULL)


def make_small(root):
    # 20,000 files of 0 to 4 KiB of text-like bytes in 200 folders; the
    # same seed gives the same tree.
    rng = random.Random(13)
    words = [bytes(rng.choice(b"abcdefghij klmnop\n") for _ in range(8)) for _ in range(500)]
    for i in range(20000):
        folder = os.path.join(root, "d%03d" % (i % 200))
        os.makedirs(folder, exist_ok=True)
        size = rng.randrange(0, 4096)
        data = b"".join(rng.choice(words) for _ in range(size // 8 + 1))[:size]
        with open(os.path.join(folder, "f%05d.txt" % i), "wb") as f:
            f.write(data)


def corpora(work, gen):
    made = []
    small = os.path.join(work, "small")
    if not os.path.exists(small + ".zip"):
        shutil.rmtree(small, ignore_errors=True)
        make_small(small)
        run("zip -q -r -6 %s small" % shlex.quote(small + ".zip"), cwd=work)
    made.append(("20,000 small files", small + ".zip"))
    include = os.path.join(work, "include")
    if not os.path.exists(include + ".zip"):
        shutil.rmtree(include, ignore_errors=True)
        run("cp -rL /usr/include %s 2>/dev/null || true" % shlex.quote(include))
        run("find %s -type l -delete" % shlex.quote(include))
        run("zip -q -r -6 %s include" % shlex.quote(include + ".zip"), cwd=work)
    made.append(("/usr/include", include + ".zip"))
    if gen is not None:
        # The same four files as bench/threads_bench.py builds from.
        large = os.path.join(work, "large")
        if not os.path.exists(large + ".zip"):
            shutil.rmtree(large, ignore_errors=True)
            os.makedirs(large)
            for i in range(1, 5):
                run("%s mixed %s/mixed-%d.bin %d %d" % (shlex.quote(gen), shlex.quote(large), i,
                                                        75 << 20, 20 + i))
            run("zip -q -r -6 %s large" % shlex.quote(large + ".zip"), cwd=work)
        made.append(("four large files (300 MiB)", large + ".zip"))
    return made


def peak_kib(cmd, prepare):
    run(prepare)
    out = subprocess.run("/usr/bin/time -f %%M %s" % cmd, shell=True, check=True,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(out.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zef", required=True)
    parser.add_argument("--gen", help="gen_corpus, for the large files")
    parser.add_argument("--work", default="/tmp/zef-extract-bench")
    parser.add_argument("--runs", type=int, default=7)
    opts = parser.parse_args()
    os.makedirs(opts.work, exist_ok=True)
    zef = shlex.quote(os.path.abspath(opts.zef))
    q = shlex.quote
    lines = []
    load_before = os.getloadavg()[0]
    for label, archive in corpora(opts.work, opts.gen):
        a = q(archive)
        out = lambda name: os.path.join(opts.work, "x-" + name)
        tools = [("zef -T%d" % n, "%s extract -q -T%d -d %s %s" % (zef, n, q(out("T%d" % n)), a))
                 for n in THREADS]
        tools.append(("zef (default)", "%s extract -q -d %s %s" % (zef, q(out("default")), a)))
        tools.append(("bsdtar", "bsdtar -xf %s -C %s" % (a, q(out("bsdtar")))))
        tools.append(("unzip", "unzip -q -o %s -d %s" % (a, q(out("unzip")))))
        rows = []
        for name, cmd in tools:
            target = cmd.split(" -d ")[-1].split(" ")[0] if "bsdtar" not in cmd else out("bsdtar")
            prepare = "rm -rf %s && mkdir -p %s" % (q(target), q(target))
            js = os.path.join(opts.work, "result.json")
            run("hyperfine --style none --warmup 1 --runs %d --prepare %s --export-json %s %s"
                % (opts.runs, q(prepare), q(js), q(cmd)))
            with open(js) as f:
                median = json.load(f)["results"][0]["median"]
            rows.append((name, median, peak_kib(cmd, prepare)))
            print("%-20s %-14s %.3f s" % (label, name, median), file=sys.stderr)
        bsdtar = next(m for n, m, _ in rows if n == "bsdtar")
        unzip = next(m for n, m, _ in rows if n == "unzip")
        lines.append("\n### %s (%.1f MiB archive)\n" % (label, os.path.getsize(archive) / 2**20))
        lines.append("| tool | median wall time | vs bsdtar | vs unzip | peak RSS |")
        lines.append("|---|---|---|---|---|")
        for name, median, peak in rows:
            lines.append("| %s | %.3f s | %.2fx | %.2fx | %.1f MiB |"
                         % (name, median, median / bsdtar, median / unzip, peak / 1024))
    load_after = os.getloadavg()[0]
    head = [
        "# zef extract: the thread-count curve",
        "",
        "Made by bench/extract_threads_bench.py (hyperfine, median of %d runs after one warm-up, "
        "each into an empty folder on the same file system as the archive; peak RSS of one run "
        "by /usr/bin/time). Machine: %s, %d cores, %s. The machine is shared with other work: "
        "the 1-minute load average was %.1f before and %.1f after, so absolute times are noisy; "
        "compare the rows of one table, not across runs."
        % (opts.runs, platform.machine(), os.cpu_count(), platform.platform(), load_before,
           load_after),
    ]
    text = "\n".join(head + lines) + "\n"
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "results",
                        "extract-threads.md")
    with open(path, "w") as f:
        f.write(text)
    print(text)


if __name__ == "__main__":
    main()
