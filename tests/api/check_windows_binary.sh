#!/usr/bin/env bash
# A shipped Windows binary stands alone: it imports system DLLs only (no
# MinGW runtime DLL such as libstdc++-6.dll, libgcc_s_seh-1.dll or
# libwinpthread-1.dll; DLLs of this project are allowed to a program), and
# its version resource carries the project's version.
# Usage: check_windows_binary.sh BINARY VERSION [ALLOWED_DLL...]
set -euo pipefail
export LC_ALL=C
binary=$1
version=$2
shift 2
allowed_extra=("$@")

fail() {
  echo "$(basename "$binary"): $*" >&2
  exit 1
}

# Windows' own DLLs and the C runtime (msvcrt, or the UCRT and its
# api-ms-win-crt forwarders), compared without regard to case.
is_system_dll() {
  local name
  name=$(tr '[:upper:]' '[:lower:]' <<<"$1")
  case "$name" in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll | api-ms-win-core-*.dll) return 0 ;;
    advapi32.dll | shell32.dll | user32.dll | ntdll.dll | bcrypt.dll | ole32.dll | shlwapi.dll) return 0 ;;
  esac
  return 1
}

imports=$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || fail "no import table found"
for dll in $imports; do
  is_system_dll "$dll" && continue
  for extra in "${allowed_extra[@]}"; do
    [ "$dll" = "$extra" ] && continue 2
  done
  fail "imports $dll, which is neither a system DLL nor shipped with it (imports: $(echo $imports))"
done

IFS=. read -r major minor patch <<<"$version"
resource=$(x86_64-w64-mingw32-windres -i "$binary" -J coff -O rc) || fail "no resources readable"
grep -q "^ FILEVERSION $major, $minor, $patch, 0\$" <<<"$resource" ||
  fail "the file version is not $version: $(grep VERSION <<<"$resource" | head -3)"
grep -q "VALUE \"FileVersion\", \"$version\"" <<<"$resource" ||
  fail "the FileVersion text is not $version"
grep -q "VALUE \"OriginalFilename\", \"$(basename "$binary")\"" <<<"$resource" ||
  fail "the OriginalFilename is not $(basename "$binary")"
echo "$(basename "$binary"): imports $(echo $imports); version $version"
