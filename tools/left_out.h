// Sources that cannot be stored: a file the user may not read, a name the
// archive cannot hold, a pipe, a folder that cannot be looked into... The
// create command's one rule for them, as zip has it: each is named with its
// reason, the archive is built from the rest and the command fails (exit
// status 1); with --strict any one of them stops the build before it
// starts. Every walk of sources (the Linux one and the Windows one, which
// also leaves out names its code page cannot hold) records them here.
#ifndef ZEF_TOOLS_LEFT_OUT_H
#define ZEF_TOOLS_LEFT_OUT_H

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace zef::tool {

// One source left out: its path as the walk found it, and why.
struct LeftOutSource {
  std::string path;
  std::string reason;  // the system's text, or the walk's own ("not a regular file or folder")
};

class LeftOutSources {
 public:
  void Add(const std::string& path, const std::string& reason) { items_.push_back({path, reason}); }
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  const std::vector<LeftOutSource>& items() const { return items_; }
  // Forgets every record for which drop(record) holds.
  template <typename Drop>
  void RemoveIf(Drop drop) {
    items_.erase(std::remove_if(items_.begin(), items_.end(), drop), items_.end());
  }

 private:
  std::vector<LeftOutSource> items_;
};

// The line that names one source, without the tool's prefix:
// "'secret.txt' left out: Permission denied".
std::string LeftOutLine(const LeftOutSource& source);

// The closing line of a build that left sources out: "3 files left out",
// "1 file left out".
std::string LeftOutSummary(size_t count);

// The line of a strict build that stops for them: "nothing built: 3 files
// cannot be stored (--strict)".
std::string StrictRefusal(size_t count);

}  // namespace zef::tool

#endif
