#!/usr/bin/env python3
"""Side-by-side benchmark of zef against Info-ZIP zip/unzip, Python's zipfile,
bsdtar and 7z, with two floors, on deterministic corpora: `floor` does the
codec work alone with the codecs the library uses (ISA-L inflate, libdeflate
for files of at most 1 MiB), `floor-zlib` the same with zlib alone.

  bench.py --build BUILD_DIR [--work DIR] [--quick] [--runs N] [--out FILE]
           [--only create,extract,list,cat]

Times are medians over N rounds; each round runs every tool of a table once
through hyperfine, one after the other, so that a change in the machine's
load falls on all of them alike (the first round starts with a warm-up run
of each). 7z's create, far slower than the rest, is timed once. Peak memory
is the maximum resident set of one extra run under /usr/bin/time. Writes a
Markdown report (default bench/results/latest.md) and prints it.
"""
import argparse
import datetime
import json
import os
import platform
import shlex
import shutil
import statistics
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = "python3 " + shlex.quote(os.path.join(HERE, "peer_zipfile.py"))
MiB = 1 << 20


def run(cmd, **kw):
    return subprocess.run(cmd, shell=True, check=True, **kw)


class Corpora:
    """Generates each corpus once; the same seed gives the same bytes."""

    def __init__(self, work, gen, quick):
        self.work = work
        self.gen = gen
        self.scale = 10 if quick else 1
        os.makedirs(work, exist_ok=True)

    def _once(self, name, make):
        root = os.path.join(self.work, name)
        stamp = root + ".done"
        if not os.path.exists(stamp):
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root)
            make(root)
            open(stamp, "w").close()
        return root

    def include(self):
        # A copy of /usr/include, symbolic links resolved (zip -r stores
        # what they point to; the tools that keep links would do less work).
        def make(root):
            run("cp -rL /usr/include %s 2>/dev/null || true" % shlex.quote(root))
            run("find %s -type l -delete" % shlex.quote(root))
            if self.scale > 1:
                run("find %s -mindepth 2 -maxdepth 2 -name boost -exec rm -rf {} +" % shlex.quote(root))

        return self._once("include", make), "include"

    def large(self):
        def make(root):
            d = os.path.join(root, "large")
            os.makedirs(d)
            run("%s mixed %s/mixed-a.bin %d 11" % (self.gen, d, 300 * MiB // self.scale))
            run("%s mixed %s/mixed-b.bin %d 12" % (self.gen, d, 100 * MiB // self.scale))

        return self._once("large", make), "large"

    def small(self):
        def make(root):
            run("%s tree %s/small %d 4096 13" % (self.gen, root, 20000 // self.scale))

        return self._once("small", make), "small"


class Tools:
    def __init__(self, build):
        self.bin = os.path.join(build, "bin")
        self.zef = os.path.join(self.bin, "zef")
        self.has_zef = os.access(self.zef, os.X_OK) and self._zef_can("create")

    def _zef_can(self, job):
        p = subprocess.run([self.zef, job, "--help"], capture_output=True)
        return p.returncode == 0

    def tool(self, name):
        return shlex.quote(os.path.join(self.bin, name))


def hyperfine(commands, prepares, runs, json_path, cwd, warmup=1):
    args = ["hyperfine", "--style", "none", "--warmup", str(warmup), "--runs", str(runs), "--export-json",
            json_path]
    for name, cmd in commands:
        args += ["--prepare", prepares.get(name, "true"), "--command-name", name, cmd]
    subprocess.run(args, check=True, cwd=cwd, stdout=subprocess.DEVNULL)
    with open(json_path) as f:
        return {r["command"]: r["median"] for r in json.load(f)["results"]}


def timed_once(cmd, prepare, cwd):
    """Wall seconds and peak KiB of one run."""
    subprocess.run(prepare, shell=True, check=True, cwd=cwd)
    p = subprocess.run(["/usr/bin/time", "-f", "%e %M", "sh", "-c", cmd + " >/dev/null 2>&1"], cwd=cwd,
                       capture_output=True, text=True)
    seconds, kib = p.stderr.strip().splitlines()[-1].split()
    return float(seconds), int(kib)


def peak_kib(cmd, prepare, cwd):
    subprocess.run(prepare, shell=True, check=True, cwd=cwd)
    p = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", cmd + " >/dev/null 2>&1"], cwd=cwd,
                       capture_output=True, text=True)
    try:
        return int(p.stderr.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return None


class Bench:
    def __init__(self, opts):
        self.opts = opts
        self.tools = Tools(opts.build)
        self.out = os.path.join(opts.work, "out")
        self.rows = []  # (section, corpus, tool, median, peak, size)
        self.loads = {}  # (section, corpus) -> 1-minute load average before and after
        self.entry_sizes = {}  # cat section -> size of the entry read
        os.makedirs(self.out, exist_ok=True)

    def measure(self, section, corpus, cwd, commands, prepares, outputs=None, slow=()):
        commands = [(n, c) for n, c in commands if c]
        rounds = [(n, c) for n, c in commands if n not in slow]
        load_before = os.getloadavg()[0]
        times = {n: [] for n, _ in rounds}
        for r in range(self.opts.runs):
            json_path = os.path.join(self.out, "%s-%s-%d.json" % (section, corpus, r))
            for name, t in hyperfine(rounds, prepares, 1, json_path, cwd, 1 if r == 0 else 0).items():
                times[name].append(t)
        medians = {n: statistics.median(t) for n, t in times.items()}
        for name, cmd in commands:
            if name in slow:
                medians[name], peak = timed_once(cmd, prepares.get(name, "true"), cwd)
            else:
                peak = peak_kib(cmd, prepares.get(name, "true"), cwd)
            size = None
            if outputs and name in outputs and os.path.exists(outputs[name]):
                size = os.path.getsize(outputs[name])
            self.rows.append((section, corpus, name, medians[name], peak, size))
            print("%-8s %-8s %-14s %8.3f s" % (section, corpus, name, medians[name]), file=sys.stderr)
        self.loads[(section, corpus)] = (load_before, os.getloadavg()[0])

    def create(self, corpus, cwd, folder):
        t = self.tools
        q = shlex.quote
        out = {n: os.path.join(self.out, "%s-%s.zip" % (corpus, n)) for n in
               ("zef", "zip", "python", "bsdtar", "7z")}
        commands = [
            ("floor", "%s %s" % (t.tool("floor_deflate"), folder)),
            ("floor-zlib", "%s -z %s" % (t.tool("floor_deflate"), folder)),
            ("zef", t.has_zef and "%s create -6 %s %s" % (q(t.zef), q(out["zef"]), folder)),
            ("zip", "zip -qr -6 %s %s" % (q(out["zip"]), folder)),
            ("python", "%s create %s %s" % (PEER, q(out["python"]), folder)),
            ("bsdtar", "bsdtar --format zip --options zip:compression-level=6 -cf %s %s" % (q(out["bsdtar"]), folder)),
            ("7z", "7z a -tzip -mx=6 -mmt=1 -bd -bso0 %s %s" % (q(out["7z"]), folder)),
        ]
        prepares = {n: "rm -f %s" % q(p) for n, p in out.items()}
        self.measure("create", corpus, cwd, commands, prepares, out, slow=("7z",))

    def archive_of(self, corpus, cwd, folder):
        # Every reader works on the same archive, made by Info-ZIP.
        path = os.path.join(self.out, "%s-input.zip" % corpus)
        if not os.path.exists(path):
            run("zip -qr -6 %s %s" % (shlex.quote(path), folder), cwd=cwd)
        return path

    def extract(self, corpus, archive):
        t = self.tools
        q = shlex.quote
        a = q(archive)
        d = {n: os.path.join(self.out, "x-%s" % n) for n in
             ("floor", "floor-zlib", "zef", "unzip", "python", "bsdtar", "7z")}
        commands = [
            ("floor", "%s -w %s %s" % (t.tool("floor_inflate"), q(d["floor"]), a)),
            ("floor-zlib", "%s -z -w %s %s" % (t.tool("floor_inflate"), q(d["floor-zlib"]), a)),
            ("zef", t.has_zef and "%s extract -d %s %s" % (q(t.zef), q(d["zef"]), a)),
            ("unzip", "unzip -q -o %s -d %s" % (a, q(d["unzip"]))),
            ("python", "%s extract %s %s" % (PEER, a, q(d["python"]))),
            ("bsdtar", "bsdtar -xf %s -C %s" % (a, q(d["bsdtar"]))),
            ("7z", "7z x -mmt=1 -y -bd -bso0 -o%s %s" % (q(d["7z"]), a)),
        ]
        prepares = {n: "rm -rf %s && mkdir -p %s" % (q(p), q(p)) for n, p in d.items()}
        self.measure("extract", corpus, self.out, commands, prepares)
        for p in d.values():
            shutil.rmtree(p, ignore_errors=True)

    def list(self, corpus, archive):
        t = self.tools
        a = shlex.quote(archive)
        commands = [
            ("zef", t.has_zef and "%s list %s >/dev/null" % (shlex.quote(t.zef), a)),
            ("unzip", "unzip -l %s >/dev/null" % a),
            ("python", "%s list %s >/dev/null" % (PEER, a)),
            ("bsdtar", "bsdtar -tvf %s >/dev/null" % a),
            ("7z", "7z l %s >/dev/null" % a),
        ]
        self.measure("list", corpus, self.out, commands, {})

    def cat(self, corpus, archive):
        t = self.tools
        a = shlex.quote(archive)
        with zipfile.ZipFile(archive) as zf:
            files = [i for i in zf.infolist() if not i.filename.endswith("/")]
        for label, info in (("last", files[-1]), ("middle", files[len(files) // 2])):
            e = shlex.quote(info.filename)
            self.entry_sizes["cat-" + label] = info.file_size
            commands = [
                ("zef", t.has_zef and "%s cat %s %s >/dev/null" % (shlex.quote(t.zef), a, e)),
                # The library's single-entry read alone, without the tool's
                # listing (which it needs for the entry's length).
                ("read_one", t.has_zef and "%s %s %s" % (t.tool("read_one"), a, e)),
                ("unzip", "unzip -p %s %s >/dev/null" % (a, e)),
                ("python", "%s cat %s %s >/dev/null" % (PEER, a, e)),
                ("bsdtar", "bsdtar -xOf %s %s >/dev/null" % (a, e)),
                ("7z", "7z e -so %s %s >/dev/null" % (a, e)),
            ]
            self.measure("cat-" + label, corpus, self.out, commands, {})

    def run_all(self, corpora):
        jobs = self.opts.only.split(",")
        for make in (corpora.include, corpora.large, corpora.small):
            cwd, folder = make()
            if "create" in jobs:
                self.create(folder, cwd, folder)
            archive = self.archive_of(folder, cwd, folder)
            if "extract" in jobs:
                self.extract(folder, archive)
            if folder == "small":
                if "list" in jobs:
                    self.list(folder, archive)
                if "cat" in jobs:
                    self.cat(folder, archive)

    def report(self):
        lines = ["# Benchmark results", ""]
        lines.append("Run %s to %s on %s (%s, %d CPUs, %s), %s mode; medians of %d interleaved rounds "
                     "(hyperfine, one run of each tool per round; 7z create timed once), peak resident "
                     "memory from /usr/bin/time. 1-minute load average %.1f at the start, %.1f at the end." % (
                         self.started.strftime("%Y-%m-%d %H:%M"), datetime.datetime.utcnow().strftime("%H:%M UTC"),
                         platform.node(), platform.processor() or platform.machine(), os.cpu_count(),
                         cpu_model(), "quick" if self.opts.quick else "full", self.opts.runs, self.load_start,
                         os.getloadavg()[0]))
        if not self.tools.has_zef:
            lines += ["", "zef was not built (or cannot create yet): its rows are missing."]
        lines += ["", "Reference for ratios: Info-ZIP (`zip` for create, `unzip` otherwise). "
                  "`floor` is the codec work alone with the library's codecs (bench/floor_deflate.c: "
                  "libdeflate for files of at most 1 MiB, zlib beyond; bench/floor_inflate.c -w: ISA-L); "
                  "`floor-zlib` is the same with zlib alone (-z). \"vs floor\" is against `floor`, "
                  "\"vs zlib floor\" against `floor-zlib`."]
        groups = []
        for row in self.rows:
            key = (row[0], row[1])
            if key not in groups:
                groups.append(key)
        for section, corpus in groups:
            rows = [r for r in self.rows if (r[0], r[1]) == (section, corpus)]
            by = {r[2]: r for r in rows}
            ref = by.get("zip") or by.get("unzip")
            floor = by.get("floor")
            zfloor = by.get("floor-zlib")
            load = self.loads.get((section, corpus))
            lines += ["", "## %s, %s" % (section, corpus), ""]
            if load:
                lines += ["Load average %.1f before, %.1f after." % load, ""]
            lines += [
                      "| tool | median s | vs Info-ZIP | vs floor | vs zlib floor | peak MiB | size bytes |",
                      "|---|---:|---:|---:|---:|---:|---:|"]
            for _, _, name, median, peak, size in rows:
                lines.append("| %s | %.4f | %s | %s | %s | %s | %s |" % (
                    name, median,
                    "%.2fx" % (median / ref[3]) if ref else "",
                    "%.2fx" % (median / floor[3]) if floor and not name.startswith("floor") else "",
                    "%.2fx" % (median / zfloor[3]) if zfloor and not name.startswith("floor") else "",
                    "%.1f" % (peak / 1024.0) if peak is not None else "",
                    "%d" % size if size is not None else ""))
        lines += ["", "## Goals", ""] + self.goals()
        return "\n".join(lines) + "\n"

    def goals(self):
        if not self.tools.has_zef:
            return ["Not checked: no zef rows."]
        out = []

        def get(section, corpus, tool):
            for r in self.rows:
                if r[:3] == (section, corpus, tool):
                    return r
            return None

        def check(text, ok, detail):
            out.append("- [%s] %s: %s" % ("x" if ok else " ", text, detail))

        peers = ("zip", "unzip", "python", "bsdtar", "7z")
        for section, corpus in sorted({(r[0], r[1]) for r in self.rows}):
            zef = get(section, corpus, "zef")
            if not zef:
                continue
            times = {t: get(section, corpus, t)[3] for t in peers if get(section, corpus, t)}
            fastest = min(times, key=times.get) if times else None
            if fastest:
                check("%s %s no slower than the fastest single-threaded peer" % (section, corpus),
                      zef[3] <= times[fastest], "%.4f s vs %s %.4f s (%.2fx)" % (
                          zef[3], fastest, times[fastest], zef[3] / times[fastest]))
            floor = get(section, corpus, "floor")
            zfloor = get(section, corpus, "floor-zlib")
            if floor:
                limit = 1.05 if section == "create" else 1.3
                check("%s %s within %.2fx of the floor" % (section, corpus, limit),
                      zef[3] <= limit * floor[3], "%.2fx (%.2fx of the zlib floor)" % (
                          zef[3] / floor[3], zef[3] / zfloor[3] if zfloor else float("nan")))
            # The goals of the fast codecs: a ratio to one peer in the same run.
            ratio_goals = {("create", "include"): ("zip", 0.55), ("create", "small"): ("zip", 0.65),
                           ("extract", "large"): ("bsdtar", 0.6), ("extract", "include"): ("bsdtar", 0.7),
                           ("extract", "small"): ("bsdtar", 0.8), ("list", "small"): ("unzip", 0.16)}
            if (section, corpus) in ratio_goals:
                peer, limit = ratio_goals[(section, corpus)]
                other = get(section, corpus, peer)
                if other:
                    check("%s %s at most %.2fx %s" % (section, corpus, limit, peer), zef[3] <= limit * other[3],
                          "%.2fx" % (zef[3] / other[3]))
            if zef[4] is not None:
                check("%s %s peak memory at most 8 MiB" % (section, corpus), zef[4] <= 8 * 1024,
                      "%.1f MiB" % (zef[4] / 1024.0))
            if section == "create":
                py = get(section, corpus, "python")
                if py and py[5] and zef[5]:
                    check("create %s size within 0.5%% of Python's zipfile" % corpus,
                          zef[5] <= py[5] * 1.005, "%+.2f%%" % (100.0 * (zef[5] - py[5]) / py[5]))
            unzip = get(section, corpus, "unzip")
            one = get(section, corpus, "read_one")
            if unzip and one:
                check("%s %s single-entry read alone (read_one) no slower than unzip -p" % (section, corpus),
                      one[3] <= unzip[3], "%.4f s vs %.4f s (%.2fx)" % (one[3], unzip[3], one[3] / unzip[3]))
            if section in self.entry_sizes and zef[4] is not None:
                limit = self.entry_sizes[section] / 1024.0 + 4096
                check("%s %s peak memory at most the entry's size plus 4 MiB" % (section, corpus),
                      zef[4] <= limit, "%.1f MiB, limit %.1f MiB" % (zef[4] / 1024.0, limit / 1024.0))
        return out


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", required=True)
    p.add_argument("--work")
    p.add_argument("--quick", action="store_true", help="corpora a tenth of the size, for a smoke run")
    p.add_argument("--runs", type=int)
    p.add_argument("--only", default="create,extract,list,cat")
    p.add_argument("--out", help="default bench/results/latest.md; a quick run writes into --work")
    opts = p.parse_args()
    opts.build = os.path.abspath(opts.build)
    opts.work = os.path.abspath(opts.work or os.path.join(opts.build, "bench-work" + ("-quick" if opts.quick else "")))
    opts.runs = opts.runs or (2 if opts.quick else 3)
    if not opts.out:
        opts.out = os.path.join(opts.work, "quick.md") if opts.quick else os.path.join(HERE, "results", "latest.md")
    corpora = Corpora(opts.work, os.path.join(opts.build, "bin", "gen_corpus"), opts.quick)
    bench = Bench(opts)
    bench.started = datetime.datetime.utcnow()
    bench.load_start = os.getloadavg()[0]
    bench.run_all(corpora)
    text = bench.report()
    os.makedirs(os.path.dirname(os.path.abspath(opts.out)), exist_ok=True)
    with open(opts.out, "w") as f:
        f.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
