#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target under OUT/<target>/.

  make_seeds.py OUT [ZEF]

Path and date seeds are the interesting shapes of those inputs; archive
seeds are archives made by Info-ZIP zip, by Python's zipfile and, when the
zef tool is given, by zef itself, from a small tree of files.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

SINGLE, DOUBLE = b"\x00", b"\xf0"  # code page bytes: single-byte, 932

PATHS = [
    b"C:\\a\\b", b"c:/a//b/", b"//srv/share", b"\\\\srv\\share\\d", b"a\\\\\\b", b"  \\\\srv", b" x\t",
    b"\t", b"a\\b\\", b"..\\x", b"\\x", b"a/b/c", b"dir \\sub", b"//srv//share//", b"\\\\", b"\\\\\\",
    b"a\\..\\b", b".\\a\\b", b"a\\.\\b", b"a\\b\\..", b"..", b".", b"a/../b",
]
DOUBLE_PATHS = [b"\x81\\x\\y", b"\x83\\ \t", b"a\\\x81/b", b"\x81"]
DATES = [
    b"Thu Jan  1 00:00:00 1970\n", b"Thu Jan  1 00:00:00 1970", b"Sun Feb 30 12:00:00 2020\n",
    b"Mon JAN 12 23:59:60 2038\n", b"xxxxxxxxxxxxxxxxxxxxxxxxxxx", b"Fri Dec 31 23:59:59 9999\n",
]


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def path_seeds(out):
    for target in ("fuzz_path_string", "fuzz_make_dir", "fuzz_canonical"):
        d = os.path.join(out, target)
        for i, p in enumerate(PATHS):
            write(d, "single-%02d" % i, SINGLE + p)
        for i, p in enumerate(DOUBLE_PATHS):
            write(d, "double-%02d" % i, DOUBLE + p)
    d = os.path.join(out, "fuzz_path_string")
    write(d, "append-1", SINGLE + b"C:\\\x00a\x00b")
    write(d, "append-2", SINGLE + b"\\\\srv\x00share\x00\\\\\\x\\\\")
    for i, p in enumerate(DATES):
        write(os.path.join(out, "fuzz_date_string"), "date-%02d" % i, p)


def source_tree(root):
    os.makedirs(os.path.join(root, "src", "sub", "deeper"))
    os.makedirs(os.path.join(root, "src", "empty"))
    write(os.path.join(root, "src"), "a.txt", b"hello archive\n" * 40)
    write(os.path.join(root, "src", "sub"), "b.bin", bytes(range(256)) * 3)
    write(os.path.join(root, "src", "sub", "deeper"), "c.txt", b"")
    write(os.path.join(root, "src", "sub"), "stored.txt", b"s")


def all_zip64(entries, count=None, cd_size=None, cd_offset=None, locator_offset=None):
    """Stored entries whose sizes and offsets all lie in ZIP64 fields; the
    ZIP64 end record's count, directory size and offset, and the locator's
    offset, are the true ones unless given."""
    body, central = b"", b""
    for name, data in entries:
        crc, offset = zlib.crc32(data), len(body)
        sizes = struct.pack("<HHQQ", 1, 16, len(data), len(data))
        body += struct.pack("<IHHHIIIIHH", 0x04034B50, 45, 0, 0, 0, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                            len(name), len(sizes)) + name.encode() + sizes + data
        extra = struct.pack("<HHQQQ", 1, 24, len(data), len(data), offset)
        central += struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, 0x032D, 45, 0, 0, 0, crc, 0xFFFFFFFF,
                               0xFFFFFFFF, len(name), len(extra), 0, 0, 0, 0o100644 << 16,
                               0xFFFFFFFF) + name.encode() + extra
    count = len(entries) if count is None else count
    end64 = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 0x032D, 45, 0, 0, count, count,
                        len(central) if cd_size is None else cd_size,
                        len(body) if cd_offset is None else cd_offset)
    locator = struct.pack("<IIQI", 0x07064B50, 0,
                          len(body) + len(central) if locator_offset is None else locator_offset, 1)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    return body + central + end64 + locator + end


LYING_ZIP64 = [
    # Counts no directory can hold, none at all, one too many.
    ("count-max", dict(count=2**64 - 1)), ("count-2-32", dict(count=2**32)),
    ("count-2-36", dict(count=2**36)), ("count-0", dict(count=0)), ("count-3", dict(count=3)),
    # Directory sizes past the file, wrapping with the offset, a byte off.
    ("size-huge", dict(cd_size=2**63)), ("size-max", dict(cd_size=2**64 - 1)),
    ("size-short", dict(cd_size=60)), ("size-long", dict(cd_size=200)), ("size-0", dict(cd_size=0)),
    # Offsets past the end, wrapping, into the local data, a byte off.
    ("offset-max", dict(cd_offset=2**64 - 50)), ("offset-0", dict(cd_offset=0)),
    ("offset-early", dict(cd_offset=40)), ("offset-late", dict(cd_offset=2**40)),
    ("locator-wrong", dict(locator_offset=7)), ("locator-huge", dict(locator_offset=2**63)),
]


def lying_zip64_seeds(work):
    """Two entries in ZIP64 records whose end record lies about them."""
    entries = [("a.txt", b"hello zip64\n" * 4), ("dir/b.bin", bytes(range(40)))]
    made = []
    for label, lie in LYING_ZIP64:
        name = "zip64-lie-%s.zip" % label
        write(work, name, all_zip64(entries, **lie))
        made.append(name)
    return made


def classic_zip(locals_, records):
    """locals_: the bytes before the directory; records: (name, data,
    method, usize, offset, crc) of each central record, the compressed size
    that of data."""
    central = b""
    for name, data, method, usize, offset, crc in records:
        central += struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, 0x0314, 20, 0, method, 0, crc,
                               len(data), usize,
                               len(name), 0, 0, 0, 0, 0o100644 << 16, offset) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(records), len(records), len(central),
                      len(locals_), 0)
    return locals_ + central + end


def local(name, data, method=0, usize=None, crc=None):
    usize = len(data) if usize is None else usize
    crc = zlib.crc32(data) if crc is None else crc
    return struct.pack("<IHHHIIIIHH", 0x04034B50, 20, 0, method, 0, crc, len(data), usize,
                       len(name), 0) + name + data


def overlap_and_size_seeds(work):
    """Entries that share bytes (many records at one header, a header inside
    another entry's data) and sizes that lie (a deflate stream that goes on
    past its declared size, a stored entry whose two sizes differ)."""
    made = []
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    zeros = deflate.compress(b"\0" * (1 << 20)) + deflate.flush()
    zcrc = zlib.crc32(b"\0" * (1 << 20))
    shared = local(b"z", zeros, 8, 1 << 20, zcrc)
    write(work, "overlap-shared.zip",
          classic_zip(shared, [(name, zeros, 8, 1 << 20, 0, zcrc) for name in (b"z", b"y", b"x", b"w", b"v")]))
    inner = local(b"b", b"bb")
    data = b"....." + inner + b"....."
    write(work, "overlap-inside.zip",
          classic_zip(local(b"a", data), [(b"a", data, 0, len(data), 0, zlib.crc32(data)),
                                          (b"b", b"bb", 0, 2, 30 + 1 + 5, zlib.crc32(b"bb"))]))
    one = zlib.crc32(b"\0")
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    zeros = deflate.compress(b"\0" * 100000) + deflate.flush()
    write(work, "size-lies-deflate.zip",
          classic_zip(local(b"one", zeros, 8, 1, one), [(b"one", zeros, 8, 1, 0, one)]))
    sto = zlib.crc32(b"sto")
    write(work, "size-lies-stored.zip",
          classic_zip(local(b"s", b"stored bytes", 0, 3, sto), [(b"s", b"stored bytes", 0, 3, 0, sto)]))
    made += ["overlap-shared.zip", "overlap-inside.zip", "size-lies-deflate.zip",
             "size-lies-stored.zip"]
    return made


def extra_block(block_id, body):
    return struct.pack("<HH", block_id, len(body)) + body


def names_and_times_seed(work):
    """Names and times in the extra blocks peers write: a Unicode path
    (0x7075) beside a name that could not hold its character, a flagged
    UTF-8 name, an NTFS time (0x000A) and an extended timestamp (0x5455)."""
    name = "names-times.zip"
    with zipfile.ZipFile(os.path.join(work, name), "w") as zf:
        stored = b"caf_.txt"
        info = zipfile.ZipInfo(stored.decode())
        info.extra = extra_block(0x7075, b"\x01" + struct.pack("<I", zlib.crc32(stored)) +
                                 "caf\u00e9.txt".encode()) + extra_block(0x5455, b"\x01" + struct.pack("<I", 1721044801))
        zf.writestr(info, b"accented")
        info = zipfile.ZipInfo("\u65e5\u672c/\u30bd.txt")
        ticks = (1721044801 + 11644473600) * 10000000
        info.extra = extra_block(0x000A, b"\0" * 4 + extra_block(1, struct.pack("<QQQ", ticks, ticks, ticks)))
        zf.writestr(info, b"japanese")
    return name


def archive_seeds(out, zef):
    work = tempfile.mkdtemp(prefix="zef-seeds-")
    try:
        source_tree(work)
        made = []
        for name, cmd in (("infozip.zip", ["zip", "-qr", "-6"]), ("infozip-stored.zip", ["zip", "-qr", "-0"])):
            subprocess.run(cmd + [os.path.join(work, name), "src"], cwd=work, check=True)
            made.append(name)
        with zipfile.ZipFile(os.path.join(work, "python.zip"), "w", zipfile.ZIP_DEFLATED) as zf:
            for top, dirs, files in os.walk(os.path.join(work, "src")):
                dirs.sort()
                for f in sorted(files):
                    full = os.path.join(top, f)
                    zf.write(full, os.path.relpath(full, work))
            zf.writestr("odd/../name.txt", b"climbs")
            zf.writestr("/absolute.txt", b"rooted")
            zf.writestr("back\\slash.txt", b"backslash")
            zf.writestr(" ../blank-before.txt", b"climbs once trimmed")
            zf.writestr("odd/.. /blank-after.txt", b"climbs once trimmed")
        made.append("python.zip")
        # Streamed: sizes and CRC follow the data in a descriptor.
        with open(os.path.join(work, "src", "a.txt"), "rb") as data, \
                open(os.path.join(work, "streamed.zip"), "wb") as sink:
            subprocess.run(["zip", "-q", "-", "-"], stdin=data, stdout=sink, check=True)
        made.append("streamed.zip")
        # A self-extractor: a stub before the archive, offsets fixed by zip -A.
        with open(os.path.join(work, "sfx.zip"), "wb") as sink:
            sink.write(b"#!/bin/sh\nexit 0\n" + b"\x00" * 100)
            with open(os.path.join(work, "infozip.zip"), "rb") as f:
                sink.write(f.read())
        subprocess.run(["zip", "-qA", os.path.join(work, "sfx.zip")], check=True)
        made.append("sfx.zip")
        # ZIP64: local ZIP64 blocks from Python's force_zip64; Info-ZIP -fz,
        # whose central records hold only the values that are saturated; and
        # every value in ZIP64 fields with a ZIP64 end record and locator.
        with zipfile.ZipFile(os.path.join(work, "python-zip64.zip"), "w", zipfile.ZIP_DEFLATED) as zf:
            with zf.open("forced.txt", "w", force_zip64=True) as f:
                f.write(b"hello zip64\n" * 20)
            zf.writestr("plain.bin", bytes(range(256)))
        made.append("python-zip64.zip")
        subprocess.run(["zip", "-q", "-X", "-fz", os.path.join(work, "infozip-zip64.zip"), "src/a.txt",
                        "src/sub/b.bin"], cwd=work, check=True)
        made.append("infozip-zip64.zip")
        write(work, "all-zip64.zip", all_zip64([("a.txt", b"hello zip64\n" * 20), ("empty", b"")]))
        made.append("all-zip64.zip")
        made.extend(lying_zip64_seeds(work))
        made.extend(overlap_and_size_seeds(work))


        made.append(names_and_times_seed(work))
        # A zef that cannot create yet adds nothing.
        if zef and subprocess.run([zef, "create", "-6", os.path.join(work, "zef.zef"), "src"], cwd=work,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            made.append("zef.zef")
        for target in ("fuzz_read_archive", "fuzz_extract", "fuzz_zef_commands"):
            for name in made:
                d = os.path.join(out, target)
                os.makedirs(d, exist_ok=True)
                shutil.copy(os.path.join(work, name), os.path.join(d, name))
    finally:
        shutil.rmtree(work)


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    path_seeds(argv[1])
    archive_seeds(argv[1], argv[2] if len(argv) == 3 else None)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
