/*
 * Draws one status line on standard error and remembers whether it is on screen. Show builds the
 * text with ProgressLine and sets lineOpen_; Interrupt erases the line and clears that flag, which
 * lets the next Show draw without waiting for the redraw interval. Other terminal output has to
 * follow an Interrupt, or it would land on the open line.
 */
#include "progress.h"

#include <cstdio>

#include "entry_text.h"

namespace zef::tool {
namespace {

constexpr std::chrono::milliseconds kRedrawInterval(100);

// Cuts text to at most width bytes without splitting a UTF-8 character.
std::string CutTo(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  // text[end] is the first byte cut off; while it is a continuation byte (10xxxxxx) the cut moves
  // back. "aé" at width 2 yields "a".
  size_t end = width;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

Progress::Progress(bool enabled, size_t totalFiles, uint64_t totalBytes, int columns)
    : enabled_(enabled), totalFiles_(totalFiles), totalBytes_(totalBytes), columns_(columns) {}

Progress::~Progress() { Interrupt(); }

void Progress::Show(size_t filesDone, uint64_t bytesDone, const std::string& current, bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (lineOpen_ && !force && now - lastDrawn_ < kRedrawInterval) return;
  const std::string line =
      ProgressLine(filesDone, totalFiles_, bytesDone, totalBytes_, current, columns_);
  // \033[K clears what a longer earlier line left behind.
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  lineOpen_ = true;
  lastDrawn_ = now;
}

void Progress::Interrupt() {
  // With no line showing nothing is written, so the destructor can follow an earlier Interrupt
  // without effect.
  if (!lineOpen_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  lineOpen_ = false;
}

std::string ProgressLine(size_t filesDone, size_t totalFiles, uint64_t bytesDone,
                         uint64_t totalBytes, const std::string& current, int columns) {
  // 80 columns give 79 bytes; a column count of 1 or less gives 0 and so an empty line.
  const size_t width = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
  std::string line = std::to_string(filesDone) + "/" + std::to_string(totalFiles) + " files, " +
                     FormatBytes(bytesDone) + "/" + FormatBytes(totalBytes);
  if (line.size() >= width) return CutTo(line, width);
  // Escaped before it is cut, since ^A takes two bytes where the raw byte took one.
  const std::string name = DisplayName(current);
  // The strict test leaves room for the two spaces and at least one byte more, and keeps the
  // subtraction from wrapping.
  if (!name.empty() && line.size() + 2 < width) line += "  " + CutTo(name, width - line.size() - 2);
  return line;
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
  // 1536 bytes give "1.5 KiB". TiB is the last unit, so 2048 TiB prints as "2048.0 TiB".
  while (value >= 1024.0 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
    value /= 1024.0;
    ++unit;
  }
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

}  // namespace zef::tool
