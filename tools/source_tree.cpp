#include "source_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace zef::tool {
namespace {

using FileId = std::pair<dev_t, ino_t>;

class TreeWalk {
 public:
  TreeWalk(SourceList& sources, std::vector<std::string>& problems)
      : sources_(sources), problems_(problems) {}

  // path: on disk; name: in the archive ("" for the top of "." or "/").
  void Add(const std::string& path, const std::string& name, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
      AddFolder(path, name, info);
    } else if (S_ISREG(info.st_mode)) {
      if (!Claim(path, name, info)) return;
      Source& source = sources_[path];
      source.name = name;
      source.size = static_cast<uint64_t>(info.st_size);
    } else {
      // Reading a pipe or a device could block or never end.
      problems_.push_back("warning: skipping '" + path + "': not a regular file or folder");
    }
  }

  // False when two different files would share an entry name.
  bool NamesAreDistinct() const { return namesDistinct_; }

 private:
  // Takes the entry name for the file at path. False when the name is taken
  // already: silently when by the same file (given twice, say as "a" and
  // "./a"), with a problem when by another one, which zip refuses too.
  bool Claim(const std::string& path, const std::string& name, const struct stat& info) {
    const auto [taken, isNew] = pathOfName_.emplace(name, path);
    if (isNew) {
      Source& source = sources_[path];
      source.device = static_cast<uint64_t>(info.st_dev);
      source.inode = static_cast<uint64_t>(info.st_ino);
      return true;
    }
    const Source& other = sources_.at(taken->second);
    if (other.device == static_cast<uint64_t>(info.st_dev) &&
        other.inode == static_cast<uint64_t>(info.st_ino)) {
      return false;
    }
    problems_.push_back("'" + taken->second + "' and '" + path + "' would both be stored as '" +
                        name + "'");
    namesDistinct_ = false;
    return false;
  }

  void AddFolder(const std::string& path, const std::string& name, const struct stat& info) {
    const FileId id{info.st_dev, info.st_ino};
    if (ancestors_.count(id) != 0) {
      problems_.push_back("warning: skipping '" + path + "': link to a folder above it");
      return;
    }
    if (!name.empty()) {
      if (!Claim(path, name, info)) return;
      Source& source = sources_[path];
      source.name = name;
      source.isDirectory = true;
    }
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) {
      problems_.push_back("warning: cannot read folder '" + path + "': " + std::strerror(errno));
      return;
    }
    std::set<std::string> children;
    while (const dirent* child = readdir(folder)) {
      const std::string childName = child->d_name;
      if (childName != "." && childName != "..") children.insert(childName);
    }
    closedir(folder);

    ancestors_.insert(id);
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    for (const std::string& childName : children) {
      const std::string childPath = prefix + childName;
      struct stat childInfo;
      if (stat(childPath.c_str(), &childInfo) != 0) {
        problems_.push_back("warning: skipping '" + childPath + "': " + std::strerror(errno));
        continue;
      }
      Add(childPath, name.empty() ? childName : name + "/" + childName, childInfo);
    }
    ancestors_.erase(id);
  }

  SourceList& sources_;
  std::vector<std::string>& problems_;
  std::set<FileId> ancestors_;                     // folders on the way down to the current one
  std::map<std::string, std::string> pathOfName_;  // entry name -> the path stored under it
  bool namesDistinct_ = true;
};

}  // namespace

std::string EntryNameForPath(const std::string& path) {
  size_t start = 0;
  for (;;) {
    if (start < path.size() && path[start] == '/') {
      ++start;
    } else if (path.compare(start, 2, "./") == 0) {
      start += 2;
    } else {
      break;
    }
  }
  size_t end = path.size();
  while (end > start && path[end - 1] == '/') --end;
  std::string name = path.substr(start, end - start);
  return name == "." ? std::string() : name;
}

bool CollectSources(const std::vector<std::string>& paths, SourceList& sources,
                    std::vector<std::string>& problems) {
  bool allFound = true;
  TreeWalk walk(sources, problems);
  for (const std::string& path : paths) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
      problems.push_back("'" + path + "': " + std::strerror(errno));
      allFound = false;
      continue;
    }
    walk.Add(path, EntryNameForPath(path), info);
  }
  return allFound && walk.NamesAreDistinct();
}

}  // namespace zef::tool
