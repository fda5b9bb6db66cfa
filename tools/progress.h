// The progress line of create and extract on a terminal: files and bytes
// done against the totals and the entry at work, redrawn in place on
// standard error, never wider than the terminal, and erased when it ends.
#ifndef ZEF_TOOLS_PROGRESS_H
#define ZEF_TOOLS_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zef::tool {

class Progress {
 public:
  // Shows nothing unless enabled; columns is the terminal's width.
  Progress(bool enabled, size_t totalFiles, uint64_t totalBytes, int columns = 80);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Redraws when the last drawing is older than a tenth of a second (or
  // when force is set), so that it can be called for every piece of data.
  void Show(size_t filesDone, uint64_t bytesDone, const std::string& current = "",
            bool force = false);
  // Erases the line so that other text starts at the left; the next Show
  // draws it again.
  void Interrupt();

 private:
  bool enabled_;
  bool lineOpen_ = false;
  size_t totalFiles_;
  uint64_t totalBytes_;
  int columns_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

// The text of the line, at most columns - 1 bytes (the last column stays
// free, so that no terminal wraps): "3/9 files, 1.2 MiB/4.5 MiB  name".
// The name is cut first, then the rest; a UTF-8 character is never split.
std::string ProgressLine(size_t filesDone, size_t totalFiles, uint64_t bytesDone,
                         uint64_t totalBytes, const std::string& current, int columns);

// 532 B, 4.5 KiB, 1.2 MiB, ...
std::string FormatBytes(uint64_t bytes);

}  // namespace zef::tool

#endif
