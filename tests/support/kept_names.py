# Compares the names Python's zipfile finds in an archive with a list: the
# list's first line is the code page that names without the UTF-8 flag were
# written in, the other lines are the names (UTF-8). Exit status 1, with
# the difference, when they differ.
# Usage: python3 kept_names.py ARCHIVE NAMES-FILE
import sys
import zipfile

archive, listing = sys.argv[1], sys.argv[2]
lines = open(listing, encoding="utf-8").read().split("\n")[:-1]
codepage, wanted = lines[0], sorted(lines[1:])
found = []
for info in zipfile.ZipFile(archive).infolist():
    if info.flag_bits & 0x800:
        found.append(info.filename)
    else:
        found.append(info.filename.encode("cp437").decode(codepage))
found.sort()
if found != wanted:
    print(f"{archive}: names differ (unflagged read in {codepage})")
    print("  only in the archive:", [n for n in found if n not in wanted])
    print("  only in the list:", [n for n in wanted if n not in found])
    sys.exit(1)
