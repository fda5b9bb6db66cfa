// Small helpers for the tests that build whole archives.
#ifndef ZEF_TESTS_CREATE_BUILD_HELPERS_H
#define ZEF_TESTS_CREATE_BUILD_HELPERS_H

#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "support/test_support.h"
#include "support/unprivileged.h"
#include "zefarchiver/writer.h"

namespace zef::test {

// Sets a file's last-write time to local fields.
inline void SetLocalMtime(const std::string& path, int year, int month, int day, int hour,
                          int minute, int second) {
  const auto utc = static_cast<std::time_t>(
      UtcOfLocalFields(TimeFields(year, month, day, hour, minute, second)));
  utimbuf times{};
  times.actime = utc;
  times.modtime = utc;
  utime(path.c_str(), &times);
}

// The date a reader shows for a UTC instant stored in DOS form.
inline std::string DosDateText(int64_t utcSeconds) {
  const std::tm local = LocalFieldsOf(utcSeconds);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec / 2 * 2);
  return text;
}

// The names in a folder, "." and ".." left out.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* item = readdir(dir)) {
      const std::string name = item->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// Collects what is written to std::cerr while it lives.
class StderrCapture {
 public:
  StderrCapture() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~StderrCapture() { std::cerr.rdbuf(previous_); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string Text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* previous_;
};

// A map entry with a default param.
inline ZEFEntry Named(const std::string& archiveName) {
  ZEFEntry entry;
  entry.archiveName = archiveName;
  return entry;
}

}  // namespace zef::test

#endif
