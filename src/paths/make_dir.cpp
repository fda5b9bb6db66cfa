// Folder chains: the whole path is tried first; only when that fails is the
// path walked from its root, one level at a time.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "paths/path_string.h"
#include "platform/native_path.h"
#include "zefarchiver/utilities.h"

namespace zef {
namespace {

// 0 when the name exists or was created now; -1 with errno otherwise
// (EEXIST when someone else made it between the test and the creation).
// The folder is made with mode 0777; the umask applies.
int TestOrCreateFolder(const PathString& path) {
  // This platform has no server names: "\\srv" would reach the system as
  // "//srv", which is "/srv" here, so a server path is answered as missing.
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    errno = ENOENT;
    return -1;
  }
  const std::string native = NativePath(path.c_str());
  struct stat info {};
  errno = 0;
  int result = ::stat(native.c_str(), &info);
  if (result != 0 && errno == ENOENT) result = ::mkdir(native.c_str(), 0777);
  return result;
}

// Steps past a first component that is not to be created: ".", "..", the
// root separator, a drive, or a server prefix together with its share name.
// nothingLeft is set when a server prefix stands alone.
void SkipRoot(const PathString& path, PathString::component_iterator& it, bool& nothingLeft) {
  nothingLeft = false;
  const std::string first = *it;
  const auto compare = [&first](size_t count, const char* literal) {
    return pvMBCSSafeString::compare(first.data(), std::min(count, first.size()), literal);
  };
  if (compare(first.size(), ".") == 0 || compare(first.size(), "..") == 0 ||
      compare(first.size(), "/") == 0) {
    ++it;
  } else if (compare(2, "\\\\") == 0) {
    ++it;
    if (it == path.end()) {
      nothingLeft = true;
      return;
    }
    ++it;
  } else if (first.size() > 1 && !pvIsMultiByteLead(static_cast<unsigned char>(first[0])) &&
             first[1] == ':') {
    ++it;
  }
}

}  // namespace
}  // namespace zef

int zefMakeDir(const char* path) {
  using zef::PathString;
  const PathString whole(path != nullptr ? path : "");
  if (whole.empty()) return 0;
  if (zef::TestOrCreateFolder(whole) == 0) return 1;

  auto it = whole.begin();
  bool nothing_left = false;
  zef::SkipRoot(whole, it, nothing_left);
  if (nothing_left || it == whole.end()) return 0;

  int last = -1;
  int last_error = 0;
  for (; it != whole.end(); ++it) {
    errno = 0;
    auto after = it;
    ++after;
    const PathString prefix(whole.begin(), after);
    last = zef::TestOrCreateFolder(prefix);
    last_error = errno;
    // A level that may not be examined (a drive root, a protected parent)
    // is passed over; the levels below it decide.
    if (last == -1 && last_error != EEXIST && last_error != EACCES) return 0;
  }
  errno = last_error;
  return (last == 0 || last_error == EEXIST) ? 1 : 0;
}
