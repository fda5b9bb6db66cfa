#!/usr/bin/env python3
"""Python's zipfile as a benchmark peer, with the same four jobs as zef.

  peer_zipfile.py create ARCHIVE PATH...   level 6, folders walked like zip -r
  peer_zipfile.py extract ARCHIVE DIR
  peer_zipfile.py list ARCHIVE
  peer_zipfile.py cat ARCHIVE ENTRY
"""
import os
import sys
import zipfile


def create(archive, paths):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as zf:
        for path in paths:
            if not os.path.isdir(path):
                zf.write(path)
                continue
            for top, dirs, files in os.walk(path):
                dirs.sort()
                zf.write(top)
                for name in sorted(files):
                    zf.write(os.path.join(top, name))


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    job, archive, rest = argv[1], argv[2], argv[3:]
    if job == "create":
        create(archive, rest)
        return 0
    with zipfile.ZipFile(archive) as zf:
        if job == "extract":
            zf.extractall(rest[0])
        elif job == "list":
            out = sys.stdout
            for info in zf.infolist():
                out.write("%10d  %04d-%02d-%02d %02d:%02d  %s\n" % ((info.file_size,) + info.date_time[:5] + (info.filename,)))
        elif job == "cat":
            sys.stdout.buffer.write(zf.read(rest[0]))
        else:
            print(__doc__, file=sys.stderr)
            return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
