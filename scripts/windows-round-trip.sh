#!/usr/bin/env bash
# zef.exe create, list, extract and cat under Wine over a tree whose names
# are Shift_JIS on Windows (表 and ソ end in the byte 0x5C, the '\' code).
# Wine shows Windows' code-page names to Linux as UTF-8, so the tree is
# made and compared here with its UTF-8 names. Run with LANG=ja_JP.UTF-8.
# Usage: windows-round-trip.sh path/to/zef.exe
set -euo pipefail
zef=$(realpath "$1")
run="$(dirname "$(realpath "$0")")/wine-run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir -p 'tree/表/ソ'
printf 'plain text\n' >tree/a.txt
printf 'in a folder whose name ends in 0x5C\n' >'tree/表/ソ.txt'
head -c 100000 /dev/urandom >'tree/表/ソ/data.bin'

"$run" "$zef" create -q out.zef tree
"$run" "$zef" list out.zef >listing.txt
"$run" "$zef" extract -d back out.zef
# Folders whose names end in 0x5C: the files go inside them, not beside.
"$run" "$zef" extract -q -d 'ソ' out.zef
"$run" "$zef" extract -q -d '表\ソ' out.zef
"$run" "$zef" extract -q -d 'dd/能' out.zef
"$run" "$zef" cat out.zef 'tree/表/ソ.txt' >cat.txt || {
  # zef cat takes the name as Windows passes it: in code page 932.
  echo "zef cat failed"; exit 1; }

# The library speaks the user's UI language, Japanese here, in code page 932:
# an archive in a folder that is not there cannot be created.
if "$run" "$zef" create -q no-such-folder/x.zef tree >/dev/null 2>failed.txt; then
  echo "zef created an archive in a folder that is not there"; exit 1
fi
iconv -f CP932 -t UTF-8 failed.txt | grep -q 'エラーが発生しました' || {
  echo "no Japanese message for a failed create:"; cat failed.txt; exit 1; }

diff -r tree back/tree
for folder in 'ソ' '表/ソ' 'dd/能'; do diff -r tree "$folder/tree"; done
if ls -d ./*tree | grep -qv '^./tree$'; then echo "files written beside their folder:"; ls; exit 1; fi
cmp cat.txt 'tree/表/ソ.txt'
unzip -tq out.zef
python3 - out.zef <<'PY'
import sys, zipfile
names = sorted(i.filename.encode("cp437").decode("cp932") for i in zipfile.ZipFile(sys.argv[1]).infolist())
want = ["tree/", "tree/a.txt", "tree/表/", "tree/表/ソ.txt", "tree/表/ソ/", "tree/表/ソ/data.bin"]
assert names == sorted(want), names
print("names stored in code page 932:", " ".join(names))
PY
echo "round trip OK"
