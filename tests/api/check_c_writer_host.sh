#!/usr/bin/env bash
# Runs the C writer host into a file and into a pipe, then has Info-ZIP,
# Python's zipfile, bsdtar and 7z read both archives; each peer that is
# missing is passed over. Usage: check_c_writer_host.sh HOST [EMULATOR]
set -euo pipefail
host=$(realpath "$1")
emulator=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
$emulator "$host" file.zip
$emulator "$host" - | cat > piped.zip
for archive in file.zip piped.zip; do
  if command -v unzip >/dev/null; then unzip -tq "$archive" >/dev/null; fi
  if command -v bsdtar >/dev/null; then
    [ "$(bsdtar -xOf "$archive" docs/a.txt)" = "text from a C host" ]
  fi
  if command -v 7z >/dev/null; then 7z t "$archive" >/dev/null; fi
  python3 - "$archive" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    names = [(i.filename, oct(i.external_attr >> 16)) for i in z.infolist()]
    assert names == [("docs/", "0o40755"), ("docs/a.txt", "0o100644"),
                     ("docs/big.txt", "0o100644"), ("stored.txt", "0o100600"),
                     ("docs/link", "0o120777")], names
    assert z.read("docs/big.txt") == bytes(ord("a") + i % 23 for i in range(100000))
    assert z.read("docs/link") == b"a.txt"
    assert z.getinfo("stored.txt").compress_type == zipfile.ZIP_STORED
PY
done
python3 - <<'PY'
import zipfile
with zipfile.ZipFile("piped.zip") as z:
    assert all(i.flag_bits & 8 for i in z.infolist()), "a streamed entry without a data descriptor"
PY
echo "c_writer_host: both archives read by every peer"
