// Folder chains: the whole path is tried first; only when that fails is the
// path walked from its root, one level at a time.
#include <cerrno>

#include "paths/folder_walk.h"
#include "paths/path_string.h"
#include "platform/folder_creation.h"
#include "platform/native_path.h"
#include "zefarchiver/utilities.h"

namespace zef {
namespace {

int TestOrCreateLevel(const PathString& path) {
  return TestOrCreateFolder(NativePath(path.c_str()).c_str());
}

}  // namespace
}  // namespace zef

int zefMakeDir(const char* path) {
  using zef::PathString;
  const PathString whole(path != nullptr ? path : "");
  if (whole.empty()) return 0;
  if (zef::TestOrCreateLevel(whole) == 0) return 1;

  int last = -1;
  int last_error = 0;
  const bool walked = zef::WalkFolderPrefixes(whole, [&](const PathString& prefix) {
    errno = 0;
    last = zef::TestOrCreateLevel(prefix);
    last_error = errno;
    // A level that may not be examined (a drive root, a protected parent)
    // is passed over; the levels below it decide.
    return last == 0 || last_error == EEXIST || last_error == EACCES;
  });
  if (!walked) return 0;
  errno = last_error;
  return (last == 0 || last_error == EEXIST) ? 1 : 0;
}
