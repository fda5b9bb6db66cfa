/*
 * Runs the zef tool as a child process inside a test's folder, and gives the tests helpers to
 * build trees and compare what came out. A run passes through three files in that folder, .zef-in,
 * .zef-out and .zef-err, so runs in one folder must follow one another, and each replaces what the
 * last one left. On Windows the command line is split and quoted here and the process started
 * directly; elsewhere a shell does both. The tree helpers come in two versions that yield the same
 * map, so expectations can be shared between platforms.
 */
#include "tools/zef_run.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace zef::test {

#ifdef _WIN32
namespace {

// The first conversion call only measures, the second fills. The size is passed explicitly, so no
// closing null is counted and the string has exactly the measured length. Empty text returns early
// because the call rejects a size of zero.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &wide[0], length);
  return wide;
}

// The words of a command line written for the shell: blanks between
// words, '...' and "..." quoting, '\' taking the next byte as it is.
std::vector<std::string> ShellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word being empty, so that '' still gives an argument: "-p ''" yields "-p" and
  // an empty word. Quotes don't end a word either: a'b c'"d" is the one word ab cd.
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      inWord = true;
      const size_t end = line.find('\'', i + 1);
      word.append(line, i + 1, end - i - 1);
      i = end;
    } else if (c == '"') {
      inWord = true;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        // Within double quotes '\' escapes only '"' and itself; before another character it stays
        // in the word, as a shell would leave it.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
          ++i;
        word += line[i];
      }
    } else if (c == '\\' && i + 1 < line.size()) {
      inWord = true;
      word += line[++i];
    } else {
      inWord = true;
      word += c;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// One argument as the C runtime's parser takes it back: in quotes, a run
// of '\' doubled before a '"' and at the end.
std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // For a\"b the one backslash becomes three: two stand for itself, the third keeps the quote
    // literal. Before other characters a run is copied unchanged, so C:\dir needs no doubling.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // An argument ending in '\' would otherwise escape the closing quote and swallow the next
  // argument.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The handle is marked inheritable because the child receives it as a standard stream. The caller
// closes it.
HANDLE InheritableFile(const std::string& path, bool forWriting) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(Wide(path).c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs zef.exe as a child process (no shell on Windows), with the
// environment's NAME=value words set for it alone.
int RunZefProcess(const std::string& folder, const std::string& args,
                  const std::string& environment, const std::string& in, const std::string& out,
                  const std::string& err) {
  // The child inherits this process's environment, so the settings are made here before the start
  // and undone once the child has ended. Other threads see them in between.
  std::vector<std::pair<std::wstring, std::wstring>> previous;
  for (const std::string& setting : ShellWords(environment)) {
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) continue;
    const std::wstring name = Wide(setting.substr(0, equals));
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(name.c_str(), old, 32768);
    // An unset variable reports length 0 and is kept as an empty string, which the restoring loop
    // turns into a removal.
    previous.emplace_back(name, length > 0 && length < 32768 ? std::wstring(old, length) : L"");
    SetEnvironmentVariableW(name.c_str(), Wide(setting.substr(equals + 1)).c_str());
  }
  // No separate program name is passed to the start call, so the first word names the program; its
  // quotes keep a path with blanks whole.
  std::wstring command = QuotedArgument(Wide(ZEF_TOOL_PATH));
  for (const std::string& word : ShellWords(args)) command += L" " + QuotedArgument(Wide(word));

  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = InheritableFile(in, false);
  start.hStdOutput = InheritableFile(out, true);
  start.hStdError = InheritableFile(err, true);
  PROCESS_INFORMATION process{};
  // Stays -1 when the process can't be started, so a failed start doesn't pass for success.
  int exitCode = -1;
  // The call may write into the command line, hence the string's own buffer and not c_str().
  if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     Wide(folder).c_str(), &start, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) exitCode = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE handle : {start.hStdInput, start.hStdOutput, start.hStdError}) CloseHandle(handle);
  for (const auto& [name, value] : previous)
    SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
  return exitCode;
}

}  // namespace
#endif

// The args go to the shell as they stand, so callers quote them. The environment text comes before
// the program: outside Windows it may also be a command prefix, while on Windows words without '='
// are skipped.
ZefRun RunZef(const TempDir& dir, const std::string& args, const std::string& input,
              const std::string& environment) {
  WriteFile(dir / ".zef-in", input);
  ZefRun run;
#ifdef _WIN32
  run.exitCode = RunZefProcess(dir.path(), args, environment, dir / ".zef-in", dir / ".zef-out",
                               dir / ".zef-err");
#else
  // In a subshell, so that its redirections are the last word.
  const std::string command = "(cd " + ShellQuote(dir.path()) + " && " + environment + " " +
                              ShellQuote(ZEF_TOOL_PATH) + " " + args +
                              " <.zef-in >.zef-out 2>.zef-err)";
  run.exitCode = RunCommand(command).exitCode;
#endif
  run.out = ReadFile(dir / ".zef-out");
  run.err = ReadFile(dir / ".zef-err");
#ifdef _WIN32
  // zef.exe ends its lines of text as Windows does; cat writes bytes.
  const auto unixLines = [](std::string& text) {
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
      // Drops a '\r' only directly before '\n': "a\r\nb" becomes "a\nb", and a lone '\r' stays.
      if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') lines += text[i];
    }
    text = lines;
  };
  unixLines(run.err);
  // A "\r\n" printed by cat may belong to the entry's data. The test looks at the first four
  // characters, so the command must open args.
  if (args.compare(0, 4, "cat ") != 0) unixLines(run.out);
#endif
  return run;
}

bool LibrarySpeaksEnglish() {
#ifdef _WIN32
  return PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_JAPANESE;
#else
  return true;
#endif
}

#ifdef _WIN32
namespace {

// Absolute, '\' between names and the \\?\ prefix: the tests' trees go
// past MAX_PATH, which std::filesystem does not lift.
std::wstring LongWidePath(const std::string& utf8) {
  std::wstring full = std::filesystem::absolute(std::filesystem::u8path(utf8)).wstring();
  for (wchar_t& c : full) {
    if (c == L'/') c = L'\\';
  }
  return L"\\\\?\\" + full;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &text[0], length, nullptr, nullptr);
  return text;
}

void AddTree(const std::wstring& folder, const std::string& relative,
             std::map<std::string, std::string>& tree) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  // A folder that can't be opened adds nothing, so a missing root gives an empty map.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    // Following these two would recurse without end.
    if (name == L"." || name == L"..") continue;
    const std::string key = (relative.empty() ? "" : relative + "/") + Utf8(name);
    const std::wstring path = folder + L"\\" + name;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      tree[key] = "d";
      AddTree(path, key, tree);
      continue;
    }
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    // The leading letter keeps kinds apart: an empty file is "f", a file holding "d" is "fd", a
    // folder is "d".
    tree[key] = "f" + contents.str();
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

void WriteUtf8File(const std::string& path, const std::string& contents) {
  const HANDLE file = CreateFileW(LongWidePath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
  DWORD written = 0;
  ::WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
  CloseHandle(file);
}

void MakeUtf8Dirs(const std::string& path) {
  const std::wstring full = LongWidePath(path);
  // Each folder from the drive's root on ("\\?\C:\" is 7 characters).
  for (size_t at = full.find(L'\\', 7); at != std::wstring::npos; at = full.find(L'\\', at + 1))
    CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(full.c_str(), nullptr);
}

std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  AddTree(LongWidePath(root), "", tree);
  return tree;
}
#else
void WriteUtf8File(const std::string& path, const std::string& contents) {
  WriteFile(path, contents);
}

void MakeUtf8Dirs(const std::string& path) { MakeDirs(path); }

// Unlike the Windows version, a root that can't be opened throws here.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(item.path(), root).string();
    tree[name] = item.is_directory() ? "d" : "f" + ReadFile(item.path().string());
  }
  return tree;
}
#endif

std::vector<std::string> ListingRows(const std::string& listing) {
  std::vector<std::string> rows;
  std::istringstream lines(listing);
  std::string line;
  int dashes = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Rows lie between the first and second dashed lines; the heading comes while the count is 0,
    // the totals once it is 2.
    if (line.compare(0, 8, "--------") == 0) {
      ++dashes;
    } else if (dashes == 1) {
      rows.push_back(line);
    }
  }
  return rows;
}

std::vector<std::string> ListedNames(const std::string& listing) {
  std::vector<std::string> names;
  // Names start at column 30 and keep their blanks. A row shorter than 30 characters makes substr
  // throw.
  for (const std::string& row : ListingRows(listing)) names.push_back(row.substr(30));
  return names;
}

}  // namespace zef::test
