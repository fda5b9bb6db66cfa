// Folder chains: the whole path is tried first; only when that fails is the
// path walked from its root, one level at a time.
#include <sys/stat.h>

#include <cerrno>

#include "paths/folder_walk.h"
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

}  // namespace
}  // namespace zef

int zefMakeDir(const char* path) {
  using zef::PathString;
  const PathString whole(path != nullptr ? path : "");
  if (whole.empty()) return 0;
  if (zef::TestOrCreateFolder(whole) == 0) return 1;

  int last = -1;
  int last_error = 0;
  const bool walked = zef::WalkFolderPrefixes(whole, [&](const PathString& prefix) {
    errno = 0;
    last = zef::TestOrCreateFolder(prefix);
    last_error = errno;
    // A level that may not be examined (a drive root, a protected parent)
    // is passed over; the levels below it decide.
    return last == 0 || last_error == EEXIST || last_error == EACCES;
  });
  if (!walked) return 0;
  errno = last_error;
  return (last == 0 || last_error == EEXIST) ? 1 : 0;
}
