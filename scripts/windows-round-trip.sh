#!/usr/bin/env bash
# zef.exe create, list, extract and cat under Wine over a tree with names
# of every script: Latin accents, 表/ソ/能 (whose Shift_JIS forms end in
# the byte 0x5C, the '\' code), Cyrillic, an emoji, café beside cafe, and
# a path longer than MAX_PATH (260 characters). Run once with LANG=C.UTF-8
# (code page 1252) and once with LANG=ja_JP.UTF-8 (code page 932).
# zef.exe runs with UTF-8 as its process code page: it prints UTF-8, and
# Wine shows Windows' names to Linux as UTF-8, so the tree is made and
# compared here with its UTF-8 names. The archive is checked with unzip,
# bsdtar and Python's zipfile, which reads the names as stored: UTF-8
# where flag bit 11 says so, otherwise in the code page they were written in.
# Usage: windows-round-trip.sh path/to/zef.exe
set -euo pipefail
zef=$(realpath "$1")
run="$(dirname "$(realpath "$0")")/wine-run.sh"
case "${LC_ALL:-${LANG:-}}" in
  ja_JP*) codepage=cp932 ;;
  *) codepage=cp1252 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

long="tree/$(printf 'l%.0s' {1..120})/$(printf 'm%.0s' {1..110})"
mkdir -p 'tree/表/ソ' 'tree/能' tree/bf 'tree/Кириллица' "$long"
printf 'plain text\n' >tree/a.txt
printf 'in a folder whose name ends in 0x5C\n' >'tree/表/ソ.txt'
head -c 100000 /dev/urandom >'tree/表/ソ/data.bin'
printf 'nou\n' >'tree/能/能.txt'
printf 'accented\n' >tree/bf/café.txt
printf 'plain\n' >tree/bf/cafe.txt
printf 'sharp s\n' >tree/Straße.txt
printf 'naive\n' >tree/naïve.txt
printf 'cyrillic\n' >'tree/Кириллица/файл.txt'
printf 'emoji\n' >'tree/smile😀.txt'
printf 'deep down\n' >"$long/deep.txt"
# Past MAX_PATH where Wine puts the work folder (Z:\tmp\...).
[ $(($(printf '%s' "Z:$work/$long/deep.txt" | wc -m))) -gt 260 ] || {
  echo "the long path is not longer than 260 characters"; exit 1; }

find tree | while read -r p; do
  if [ -d "$p" ]; then echo "$p/"; else echo "$p"; fi
done | LC_ALL=C sort >expected.txt

"$run" "$zef" create -q out.zef tree
"$run" "$zef" list out.zef >listing.txt
# The rows between the header's dashes and the totals' dashes.
tr -d '\r' <listing.txt | awk '/^-----/ { dashes++; next } dashes == 1 { print substr($0, 31) }' | LC_ALL=C sort >listed.txt
diff expected.txt listed.txt || { echo "zef list shows other names"; exit 1; }
"$run" "$zef" extract -d back out.zef
diff -r tree back/tree

# '-' sends the archive to standard output in binary: not a byte changed on
# the way (a text-mode stream would turn each 0x0A into 0x0D 0x0A).
"$run" "$zef" create -q - tree >stream.zip
unzip -tq stream.zip >/dev/null || { echo "zef.exe create - wrote a damaged archive"; exit 1; }
python3 - out.zef stream.zip <<'PY' || { echo "zef.exe create - wrote other entries"; exit 1; }
import sys, zipfile
def entries(path):
    with zipfile.ZipFile(path) as z:
        assert z.testzip() is None
        return [(i.filename, i.CRC, i.file_size, i.external_attr, z.read(i)) for i in z.infolist()]
assert entries(sys.argv[1]) == entries(sys.argv[2])
PY
[ ! -e ./-.zef ] && [ ! -e ./- ] || { echo "zef.exe create - made a file"; exit 1; }
# Folders whose names end in 0x5C in code page 932: the files go inside
# them, not beside.
"$run" "$zef" extract -q -d 'ソ' out.zef
"$run" "$zef" extract -q -d '表\ソ' out.zef
"$run" "$zef" extract -q -d 'dd/能' out.zef
for folder in 'ソ' '表/ソ' 'dd/能'; do diff -r tree "$folder/tree"; done
if ls -d ./*tree | grep -qv '^./tree$'; then echo "files written beside their folder:"; ls; exit 1; fi

# Patterns take 表 and ソ whole: in code page 932 their 0x5C is no escape.
"$run" "$zef" extract -q -d sel out.zef 'tree/表/*'
[ -f 'sel/tree/表/ソ.txt' ] && [ ! -e sel/tree/a.txt ] || { echo "tree/表/* selected:"; find sel; exit 1; }
"$run" "$zef" create -q ex.zef tree -x '*表*'
"$run" "$zef" list ex.zef >ex-listing.txt
if grep -q '表' ex-listing.txt || ! grep -q 'tree/a.txt' ex-listing.txt; then
  echo "-x '*表*' left:"; cat ex-listing.txt; exit 1
fi

# Names Windows takes for devices, streams or shorter names are refused,
# each named; the rest is extracted.
python3 - reserved.zip <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name in ["ok/aux.txt", "ok/CON", "ok/a.txt:stream", "ok/trail. ", "ok/fine.txt"]:
        z.writestr(name, "data")
PY
if "$run" "$zef" extract -q -d reserved reserved.zip 2>reserved.txt; then
  echo "zef extracted names Windows reserves with exit 0"; exit 1
fi
for name in 'ok/aux.txt' 'ok/CON' 'ok/a.txt:stream' 'ok/trail. '; do
  grep -qF "'$name': name refused" reserved.txt || { echo "no refusal of $name:"; cat reserved.txt; exit 1; }
done
[ "$(ls reserved/ok)" = fine.txt ] || { echo "reserved/ok holds:"; ls -la reserved/ok; exit 1; }

for name in 'tree/表/ソ.txt' 'tree/bf/café.txt' 'tree/smile😀.txt' 'tree/Кириллица/файл.txt'; do
  "$run" "$zef" cat out.zef "$name" >cat.txt || { echo "zef cat '$name' failed"; exit 1; }
  cmp cat.txt "$name"
done

if [ "$codepage" = cp932 ]; then
  # The library speaks the user's UI language, Japanese here: an archive
  # in a folder that is not there cannot be created.
  if "$run" "$zef" create -q no-such-folder/x.zef tree >/dev/null 2>failed.txt; then
    echo "zef created an archive in a folder that is not there"; exit 1
  fi
  grep -q 'エラーが発生しました' failed.txt || {
    echo "no Japanese message for a failed create:"; cat failed.txt; exit 1; }
fi

unzip -tq out.zef
if command -v bsdtar >/dev/null; then bsdtar -tf out.zef >/dev/null; fi
python3 - out.zef "$codepage" expected.txt <<'PY'
import sys, zipfile
archive, codepage, expected = sys.argv[1], sys.argv[2], sys.argv[3]
z = zipfile.ZipFile(archive)
assert z.testzip() is None
def fits(name):
    try:
        name.encode(codepage)
        return True
    except UnicodeEncodeError:
        return False
names = []
for info in z.infolist():
    utf8 = bool(info.flag_bits & 0x800)
    name = info.filename if utf8 else info.filename.encode("cp437").decode(codepage)
    # What the code page holds is stored in it; only the rest is UTF-8.
    assert utf8 == (not fits(name)), (name, hex(info.flag_bits))
    names.append(name)
want = open(expected, encoding="utf-8").read().split("\n")[:-1]
assert sorted(names) == sorted(want), (sorted(names), sorted(want))
flagged = sum(1 for n in names if not fits(n))
print(f"{len(names)} names read back, {flagged} of them as UTF-8, the rest in {codepage}")
PY
echo "round trip OK ($codepage)"
