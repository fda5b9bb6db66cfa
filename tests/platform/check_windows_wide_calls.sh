#!/usr/bin/env bash
# The Windows bodies open, examine and list files by their UTF-16 names
# (platform/windows_path.h): an A call or a narrow C runtime open there
# stops at MAX_PATH characters and at names the ANSI code page cannot
# hold. Fails, naming each line, when one comes back.
# Usage: check_windows_wide_calls.sh SOURCE-DIR
set -uo pipefail
calls='CreateFileA|GetFileAttributesA|GetFileAttributesExA|SetFileAttributesA|DeleteFileA|FindFirstFileA|FindNextFileA|CreateDirectoryA|RemoveDirectoryA|MoveFileA|MoveFileExA|CopyFileA|GetFullPathNameA|SetCurrentDirectoryA|GetCurrentDirectoryA|CreateSymbolicLinkA|CreateHardLinkA'
# zef::DeleteFileA and zef::SetFileAttributesA are the library's own names
# for the W calls (platform/file_ops.h): their definitions are no A calls.
found=$(grep -nE "\\b($calls)\\(|std::fopen\\(|[^w]fopen\\(|\\b_stat(64)?\\(|std::remove\\(" \
  "$1"/src/platform/*_windows.cpp "$1"/tools/platform/*_windows.cpp |
  grep -vE '^[^:]*:[0-9]+:bool (DeleteFileA|SetFileAttributesA)\(const char\* path')
if [ -n "$found" ]; then
  echo "narrow file calls in the Windows bodies (use the W call with WidePath):"
  echo "$found"
  exit 1
fi
echo "the Windows bodies call the system by UTF-16 names"
