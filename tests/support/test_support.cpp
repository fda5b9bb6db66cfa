/*
 * Gives tests a throw-away environment and ways to look at it: folders, current folder, time zone,
 * files, shell commands and a child process without privileges. The scoped classes save
 * process-wide state when built and put it back when destroyed, so nested ones must end in reverse
 * order. The command helpers share one path: RunPython and HaveProgram both go through RunCommand,
 * with ShellQuote guarding what they insert. Setting up folders or opening files throws on
 * failure, cleanup swallows errors, and commands and child processes report failure in their
 * result.
 */
#include "support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zef::test {

#ifdef _WIN32
// Under the system's temporary folder, with '/' after it as the tests
// join names; Windows takes both separators.
TempDir::TempDir() {
  char base[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof base, base);
  // A return value of at least the buffer size is the size needed, with the path not filled in, so
  // it counts as failure too.
  if (length == 0 || length >= sizeof base) throw std::runtime_error("GetTempPathA failed");
  static unsigned counter = 0;
  // The counter also grows on failed attempts and across objects, so a name that is already taken
  // is passed over on the next round.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = std::string(base, length) + "zeftest-" +
                       std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      for (char& c : path)
        if (c == '\\') c = '/';
      path_ = path;
      return;
    }
  }
  throw std::runtime_error("CreateDirectoryA failed");
}
#else
TempDir::TempDir() {
  // An empty TMPDIR counts as unset; otherwise the folder would be created directly under the
  // root.
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zeftest-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable copy, and the terminator
  // has to be added by hand.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}
#endif

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only folders left by a test would stop the removal.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so without the second test a link could change the permissions
    // of a folder outside this one. The bits are added before the iterator advances, because
    // advancing is what opens the folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

ScopedChdir::ScopedChdir(const std::string& dir) {
  // Saved before the change; if changing throws, no object exists and the current folder is still
  // the old one.
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

void WriteFile(const std::string& path, const std::string& contents) {
  // Binary mode keeps the bytes exact on Windows, where text mode would turn each "\n" into
  // "\r\n".
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

#ifdef _WIN32
bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
#else
bool PathExists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a link whose target is gone still exists here.
  return lstat(path.c_str(), &info) == 0;
}
#endif

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    names.push_back(item.path().filename().string());
  }
  // The iterator's order is unspecified; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

#ifdef _WIN32
// The peers (python3, zip, unzip) and the shell live on the Linux side;
// tests that need them skip on Windows.
CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  result.output = "no shell on Windows: " + command;
  return result;
}
#else
CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  // exitCode stays -1 when the shell was ended by a signal; "exit 3" gives 3.
  if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}
#endif

// A quote inside the text closes the quoting, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'. Empty text becomes '', still one argument.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

CommandResult RunPython(const TempDir& dir, const std::string& script,
                        const std::string& arguments) {
  WriteFile(dir / "script.py", script);
  return RunCommand("cd " + ShellQuote(dir.path()) + " && python3 script.py " + arguments);
}

// March 2010 becomes tm_year 110 and tm_mon 2. The weekday and day of the year are not worked out,
// and tm_isdst 0 means standard time.
std::tm TimeFields(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return fields;
}

#ifdef _WIN32
namespace {

bool AttributesOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
}

}  // namespace

// What the C runtime's stat makes of the attributes: everything readable
// and writable unless read-only.
uint32_t ModeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!AttributesOf(path, data)) return 0xFFFFFFFF;
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  // A read-only folder gives 0555, a writable file 0666.
  return (readOnly ? 0444u : 0666u) | (folder ? 0111u : 0u);
}

int64_t MtimeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!AttributesOf(path, data)) return -1;
  const uint64_t ticks = static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
                         data.ftLastWriteTime.dwLowDateTime;
  // Ticks are 100 ns since 1601; after division to whole seconds, the seconds from 1601 to 1970
  // are taken off.
  return static_cast<int64_t>(ticks / 10000000) - 11644473600;
}

bool HaveProgram(const std::string&) { return false; }

// Windows' own time-zone rules do not follow TZ; tests that change the zone
// skip there.
ScopedTimeZone::ScopedTimeZone(const char*) {}
ScopedTimeZone::~ScopedTimeZone() {}
#else
uint32_t ModeOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return 0xFFFFFFFF;
  // Drops the file type but keeps the set-id and sticky bits: 0100644 becomes 0644.
  return info.st_mode & 07777;
}

int64_t MtimeOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return -1;
  return info.st_mtime;
}

bool HaveProgram(const std::string& name) {
  return RunCommand("command -v " + ShellQuote(name) + " >/dev/null").exitCode == 0;
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  // An unset TZ leaves previous_ without a value, which differs from an empty one: the destructor
  // must then unset it rather than set it to "".
  if (const char* old = std::getenv("TZ")) previous_ = old;
  setenv("TZ", zone, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (previous_) {
    setenv("TZ", previous_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

#endif

#ifdef _WIN32
std::string RunAsNobody(const std::string&, const std::function<std::string()>&) { return "skip"; }
#else
std::string RunAsNobody(const std::string& folder, const std::function<std::string()>& body) {
  constexpr uid_t kNobody = 65534;
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(channel[0]);
    std::string result;
    // Groups and gid go first, since after setuid the child may no longer change them; chdir comes
    // last so that folder is entered with nobody's rights.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 ||
        chdir(folder.c_str()) != 0) {
      result = "skip";
    } else {
      result = body();
    }
    const ssize_t written = write(channel[1], result.data(), result.size());
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be flushed twice.
    _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  // While the parent held its own writing end, read would never see the end of the data and the
  // loop would hang.
  close(channel[1]);
  std::string result;
  char piece[256];
  for (ssize_t n; (n = read(channel[0], piece, sizeof piece)) > 0;)
    result.append(piece, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  // Waiting only after reading lets a child finish whose answer is larger than the pipe holds.
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + result;
  return result;
}
#endif

}  // namespace zef::test
