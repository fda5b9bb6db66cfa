// The progress line of a create command on a terminal: files and bytes done,
// with the totals, redrawn in place on standard error.
#ifndef ZEF_TOOLS_PROGRESS_H
#define ZEF_TOOLS_PROGRESS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zef::tool {

class Progress {
 public:
  // Shows nothing unless enabled.
  Progress(bool enabled, size_t totalFiles, uint64_t totalBytes);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(size_t filesDone, uint64_t bytesDone);
  // Ends the line on screen so that other text starts on a line of its own.
  void Interrupt();

 private:
  bool enabled_;
  bool lineOpen_ = false;
  size_t totalFiles_;
  uint64_t totalBytes_;
};

// 532 B, 4.5 KiB, 1.2 MiB, ...
std::string FormatBytes(uint64_t bytes);

}  // namespace zef::tool

#endif
