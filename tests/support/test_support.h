// Helpers shared by the tests: temporary folders, files, external commands.
#ifndef ZEF_TESTS_SUPPORT_TEST_SUPPORT_H
#define ZEF_TESTS_SUPPORT_TEST_SUPPORT_H

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Skips the running test on Windows, naming why it cannot run there.
#ifdef _WIN32
#define ZEF_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "not on Windows: " << reason
#else
#define ZEF_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

namespace zef::test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Makes the current folder dir for the lifetime of the object.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::string previous_;
};

void WriteFile(const std::string& path, const std::string& contents);
std::string ReadFile(const std::string& path);
bool PathExists(const std::string& path);
// Creates every missing folder of path.
void MakeDirs(const std::string& path);
// The names in folder (not below it), sorted.
std::vector<std::string> NamesIn(const std::string& folder);

struct CommandResult {
  int exitCode = -1;   // -1 when the command did not exit normally
  std::string output;  // standard output and standard error together
};
// Runs a shell command and collects what it printed.
CommandResult RunCommand(const std::string& command);
// Quotes text for the shell.
std::string ShellQuote(const std::string& text);
// Runs python3 with script (written to dir/script.py) in dir; arguments are
// passed to the shell as they are.
CommandResult RunPython(const TempDir& dir, const std::string& script,
                        const std::string& arguments = "");

// Permission bits (0xFFFFFFFF when stat fails) and last-write time (-1 when
// stat fails) of a file.
uint32_t ModeOf(const std::string& path);
int64_t MtimeOf(const std::string& path);

// Calendar fields as people write them (month 1 to 12, full year), the rest
// zero; which zone they are in is the caller's to say.
std::tm TimeFields(int year, int month, int day, int hour, int minute, int second);

// Sets the local time zone (TZ) for the lifetime of the object.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

// Runs body in a child process as the user nobody (uid and gid 65534, no
// other groups), in folder. body answers "" when all is well, otherwise
// what went wrong; "skip" when the child could not become nobody or enter
// folder (always on Windows).
std::string RunAsNobody(const std::string& folder, const std::function<std::string()>& body);

// True when the named program is on PATH.
bool HaveProgram(const std::string& name);

}  // namespace zef::test

#endif
