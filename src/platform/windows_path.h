// Paths between the process's code page and the system's UTF-16 calls.
// Every Windows body opens, examines and lists files through the W calls:
// the A calls stop at MAX_PATH characters and hand back names that the
// code page cannot hold as look-alikes or '?'. Included by the Windows
// bodies only.
#ifndef ZEF_PLATFORM_WINDOWS_PATH_H
#define ZEF_PLATFORM_WINDOWS_PATH_H

#include <windows.h>

#include <string>

namespace zef {

// path in the ANSI code page (UTF-8 in a process whose manifest asks for
// it) as UTF-16, the way the A calls convert it. A path too long for the
// plain calls (CreateDirectoryW stops 12 characters short of MAX_PATH) is
// made absolute, as the system would make it, and gets the \\?\ prefix
// that lifts the limit.
inline std::wstring WidePath(const std::string& path) {
  if (path.empty()) return std::wstring();
  const int size = static_cast<int>(path.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), size, &wide[0], length);
  constexpr size_t kShortLimit = MAX_PATH - 12;
  if (wide.size() < kShortLimit || wide.compare(0, 4, L"\\\\?\\") == 0 ||
      wide.compare(0, 4, L"\\\\.\\") == 0)
    return wide;
  const DWORD fullLength = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (fullLength == 0) return wide;
  std::wstring full(fullLength, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), fullLength, &full[0], nullptr);
  if (written == 0 || written >= fullLength) return wide;
  full.resize(written);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

inline std::wstring WidePath(const char* path) {
  return WidePath(std::string(path != nullptr ? path : ""));
}

// A name from a W call in the ANSI code page. False when a character has
// no exact form there (no look-alike stands in for it): the name then
// cannot be handed on without naming another file, or none.
inline bool NarrowName(const wchar_t* name, std::string& out) {
  out.clear();
  if (*name == L'\0') return true;
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const used = utf8 ? nullptr : &usedDefault;
  const int length = WideCharToMultiByte(CP_ACP, flags, name, -1, nullptr, 0, nullptr, used);
  if (length <= 1 || usedDefault) return false;
  out.resize(static_cast<size_t>(length));
  if (WideCharToMultiByte(CP_ACP, flags, name, -1, &out[0], length, nullptr, used) != length ||
      usedDefault) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(length) - 1);
  // WC_NO_BEST_FIT_CHARS still lets a few characters become another that
  // reads back differently: only a name that comes back as it was is kept.
  if (!utf8) {
    const int back =
        MultiByteToWideChar(CP_ACP, 0, out.data(), static_cast<int>(out.size()), nullptr, 0);
    std::wstring again(static_cast<size_t>(back > 0 ? back : 0), L'\0');
    if (back > 0)
      MultiByteToWideChar(CP_ACP, 0, out.data(), static_cast<int>(out.size()), &again[0], back);
    if (again != name) {
      out.clear();
      return false;
    }
  }
  return true;
}

// A name that NarrowName refused, fit for a message: '?' (U+FFFD in UTF-8)
// for each character the code page lacks.
inline std::string NameForMessage(const wchar_t* name) {
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = WideCharToMultiByte(CP_ACP, flags, name, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return std::string();
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, flags, name, -1, &out[0], length, nullptr, nullptr);
  out.resize(static_cast<size_t>(length) - 1);
  return out;
}

}  // namespace zef

#endif
