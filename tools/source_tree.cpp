#include "source_tree.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/source_walk.h"
#include "worker_gang.h"

namespace zef::tool {
namespace {

// Whether a regular file opens for reading, when the walk has asked it
// already.
struct ReadCheck {
  bool asked = false;
  bool readable = false;
  std::string reason;
};

// What the walk learns of one name in a folder before it takes it in.
struct ChildLook {
  std::string path;
  SourceStatus info;
  bool examined = false;
  std::string reason;  // why it could not be examined
  ReadCheck read;
};

class TreeWalk {
 public:
  // indexNames: more than one path is walked. The names below one path are
  // distinct by construction (its own name, then the path below it), so
  // only names from different paths can meet.
  TreeWalk(SourceList& sources, WalkReport& report, bool storeLinks, bool indexNames,
           unsigned threads)
      : sources_(sources),
        report_(report),
        gang_(threads, UseOwnFileTable),
        storeLinks_(storeLinks),
        indexNames_(indexNames) {}

  // The status a source is added with: the link itself when links are
  // stored. False, with the reason, when it cannot be examined.
  bool Examine(const std::string& path, SourceStatus& info, std::string& reason) const {
    return (storeLinks_ && GetLinkStatus(path, info)) || GetSourceStatus(path, info, reason);
  }

  // A path given: what it is in, up to the root, is above everything
  // below it.
  void AddGiven(const std::string& path, const std::string& name, const SourceStatus& info) {
    std::vector<FileIdentity> above;
    if (info.isFolder) above = FoldersUpToRoot(path);
    Enter(above);
    Add(path, name, info);
    Leave(above);
  }

  // False when two different files would share an entry name.
  bool NamesAreDistinct() const { return namesDistinct_; }

 private:
  // path: on disk; name: in the archive ("" for the top of "." or "/").
  void Add(const std::string& path, const std::string& name, const SourceStatus& info,
           const ReadCheck* read = nullptr) {
    // The library takes '\' for a separator, in the path it reads and in
    // the name it stores: such a file would be missed or stored as another.
    if (HasBackslashInName(path)) {
      report_.leftOut.Add(path, "a name with '\\' cannot be stored in an archive");
      return;
    }
    std::string reason;
    if (info.isFolder) {
      AddFolder(path, name, info);
    } else if (info.isLink || (info.isRegular && Readable(path, read, reason))) {
      // Readable now: one the build cannot open after all fails it.
      Source* source = Claim(path, name, info);
      if (source == nullptr) return;
      source->size = info.size;
      source->isLink = info.isLink;
    } else if (info.isRegular) {
      report_.leftOut.Add(path, reason);
    } else {
      // Reading a pipe or a device could block or never end.
      report_.leftOut.Add(path, "not a regular file or folder");
    }
  }

  static bool Readable(const std::string& path, const ReadCheck* read, std::string& reason) {
    if (read == nullptr || !read->asked) return CanReadFile(path, reason);
    reason = read->reason;
    return read->readable;
  }

  // The status of each child, and for a regular file whether it opens:
  // one system call after another for each, so the gang shares them out.
  // What is done with them stays in the children's order.
  std::vector<ChildLook> LookAt(const std::string& prefix, const std::vector<std::string>& names) {
    std::vector<ChildLook> looks(names.size());
    gang_.ForEach(names.size(), [&](size_t i) {
      ChildLook& look = looks[i];
      look.path = prefix + names[i];
      look.examined = Examine(look.path, look.info, look.reason);
      if (look.examined && !look.info.isFolder && !look.info.isLink && look.info.isRegular) {
        look.read.asked = true;
        look.read.readable = CanReadFile(look.path, look.read.reason);
      }
    });
    return looks;
  }

  // Takes the entry name for the file at path: its new source, or null when the name is taken
  // already: silently when by the same file (given twice, say as "a" and
  // "./a"), with an error when by another one, which zip refuses too.
  Source* Claim(const std::string& path, const std::string& name, const SourceStatus& info) {
    const auto taken = indexNames_ ? pathOfName_.find(name) : pathOfName_.end();
    if (taken == pathOfName_.end()) {
      SourceList::value_type& added = sources_.Append(path);
      Source& source = added.second;
      if (name != path) source.name = std::make_unique<const std::string>(name);
      source.device = info.device;
      source.inode = info.inode;
      if (indexNames_) pathOfName_.emplace(EntryNameOf(added), &added);
      return &source;
    }
    const std::string& otherPath = taken->second->first;
    const Source& other = taken->second->second;
    if (other.device == info.device && other.inode == info.inode) {
      return nullptr;
    }
    report_.errors.push_back("'" + otherPath + "' and '" + path + "' would both be stored as '" +
                             name + "'");
    namesDistinct_ = false;
    return nullptr;
  }

  void AddFolder(const std::string& path, const std::string& name, const SourceStatus& info) {
    std::vector<std::string> names;
    std::vector<std::string> unstorable;
    std::string reason;
    if (!ListFolder(path, names, reason, &unstorable)) {
      report_.leftOut.Add(path, reason);
      return;
    }
    const std::string folder = path.empty() || path.back() == '/' ? path : path + "/";
    for (const std::string& childName : unstorable) {
      report_.leftOut.Add(folder + childName, "a name the code page cannot hold");
    }
    if (!name.empty()) {
      Source* source = Claim(path, name, info);
      if (source == nullptr) return;
      source->isDirectory = true;
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    const std::vector<ChildLook> looks = LookAt(prefix, names);
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& childName = names[i];
      const std::string& childPath = looks[i].path;
      const SourceStatus& childInfo = looks[i].info;
      if (!looks[i].examined) {
        report_.leftOut.Add(childPath, looks[i].reason);
        continue;
      }
      const std::string childEntry = EntryNameForPath(name + "/" + childName);
      if (!childInfo.isFolder) {
        Add(childPath, childEntry, childInfo, &looks[i].read);
        continue;
      }
      // Followed, a link to a folder on the way up would take in that
      // folder again, or what lies around the tree.
      if (IsAbove({childInfo.device, childInfo.inode})) {
        report_.leftOut.Add(childPath, "a link to a folder above it");
        continue;
      }
      // A folder reached through a link has folders above it of its own.
      SourceStatus linkInfo;
      const std::vector<FileIdentity> above =
          GetLinkStatus(childPath, linkInfo)
              ? FoldersUpToRoot(childPath)
              : std::vector<FileIdentity>{{childInfo.device, childInfo.inode}};
      Enter(above);
      Add(childPath, childEntry, childInfo);
      Leave(above);
    }
  }

  bool IsAbove(const FileIdentity& id) const { return above_.count(id) != 0; }
  void Enter(const std::vector<FileIdentity>& folders) {
    for (const FileIdentity& id : folders) above_.insert(id);
  }
  void Leave(const std::vector<FileIdentity>& folders) {
    for (const FileIdentity& id : folders) above_.erase(above_.find(id));
  }

  SourceList& sources_;
  WalkReport& report_;
  WorkerGang gang_;
  // The folders on the way down to the current one, and those above each
  // of them on disk; one may be there more than once.
  std::multiset<FileIdentity> above_;
  // Entry name -> the path stored under it; both live in the sources' nodes,
  // which never move, so a build of many files keeps one copy of each.
  std::map<std::string_view, const SourceList::value_type*> pathOfName_;
  bool storeLinks_;
  bool indexNames_;
  bool namesDistinct_ = true;
};

}  // namespace

std::string EntryNameForPath(const std::string& path, bool* parentsStripped) {
  // As the name is stored and compared: no empty or "." components.
  // A drive is not kept (as zip drops it), nor a root, nor ".." in front.
  std::string name;
  size_t begin = HostDriveLength(path);
  while (begin <= path.size()) {
    size_t end = NextHostSeparator(path, begin);
    if (end == std::string::npos) end = path.size();
    const std::string_view component(path.data() + begin, end - begin);
    if (name.empty() && component == "..") {
      if (parentsStripped != nullptr) *parentsStripped = true;
    } else if (!component.empty() && component != ".") {
      if (!name.empty()) name += '/';
      name.append(component);
    }
    begin = end + 1;
  }
  return name;
}

bool CollectSources(const std::vector<std::string>& paths, SourceList& sources, WalkReport& report,
                    bool storeLinks, unsigned threads) {
  bool allFound = true;
  TreeWalk walk(sources, report, storeLinks, paths.size() > 1, threads);
  for (const std::string& path : paths) {
    SourceStatus info;
    std::string reason;
    if (!walk.Examine(path, info, reason)) {
      report.errors.push_back("'" + path + "': " + reason);
      allFound = false;
      continue;
    }
    walk.AddGiven(path, EntryNameForPath(path, &report.parentsStripped), info);
  }
  sources.Sort();
  return allFound && walk.NamesAreDistinct();
}

const Source& SourceList::at(const std::string& path) const {
  const auto found = std::lower_bound(
      items_.begin(), items_.end(), path,
      [](const value_type& item, const std::string& key) { return item.first < key; });
  if (found == items_.end() || found->first != path) throw std::out_of_range("no source " + path);
  return found->second;
}

SourceList::value_type& SourceList::Append(const std::string& path) {
  items_.emplace_back(path, Source());
  return items_.back();
}

void SourceList::Sort() {
  std::sort(items_.begin(), items_.end(),
            [](const value_type& a, const value_type& b) { return a.first < b.first; });
}

}  // namespace zef::tool
