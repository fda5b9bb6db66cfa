#include "progress.h"

#include <cstdio>

namespace zef::tool {

Progress::Progress(bool enabled, size_t totalFiles, uint64_t totalBytes)
    : enabled_(enabled), totalFiles_(totalFiles), totalBytes_(totalBytes) {}

Progress::~Progress() { Interrupt(); }

void Progress::Show(size_t filesDone, uint64_t bytesDone) {
  if (!enabled_) return;
  const std::string done = FormatBytes(bytesDone);
  const std::string total = FormatBytes(totalBytes_);
  // \033[K clears what a longer earlier line left behind.
  std::fprintf(stderr, "\r%zu/%zu files, %s/%s\033[K", filesDone, totalFiles_, done.c_str(),
               total.c_str());
  std::fflush(stderr);
  lineOpen_ = true;
}

void Progress::Interrupt() {
  if (!lineOpen_) return;
  std::fputc('\n', stderr);
  std::fflush(stderr);
  lineOpen_ = false;
}

std::string FormatBytes(uint64_t bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    return text;
  }
  double value = static_cast<double>(bytes) / 1024.0;
  size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
    value /= 1024.0;
    ++unit;
  }
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

}  // namespace zef::tool
