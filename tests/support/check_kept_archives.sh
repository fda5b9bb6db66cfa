#!/usr/bin/env bash
# The Linux side of the Windows tests: every archive they kept (see
# CheckWithPeers in zip_peers.h) is checked with unzip -t, Python's zipfile
# and bsdtar, and its names with kept_names.py when a list is beside it.
# Usage: check_kept_archives.sh FOLDER
set -uo pipefail
folder=$1
here=$(dirname "$(realpath "$0")")
status=0
count=0
for archive in "$folder"/*; do
  [ -f "$archive" ] || continue
  case "$archive" in *.names) continue ;; esac
  count=$((count + 1))
  unzip -tqq "$archive" || { echo "unzip -t refuses $archive"; status=1; }
  python3 -c 'import sys, zipfile; bad = zipfile.ZipFile(sys.argv[1]).testzip(); sys.exit(bad is not None and "bad entry: " + bad)' "$archive" ||
    { echo "Python's zipfile refuses $archive"; status=1; }
  if command -v bsdtar >/dev/null; then
    bsdtar -tf "$archive" >/dev/null || { echo "bsdtar refuses $archive"; status=1; }
  fi
  if [ -f "$archive.names" ]; then
    python3 "$here/kept_names.py" "$archive" "$archive.names" || status=1
  fi
done
echo "$count archives of the Windows tests checked"
[ "$count" -gt 0 ] || { echo "no archive was kept"; status=1; }
exit $status
