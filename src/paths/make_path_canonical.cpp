// The exported canonicalization: refuses a path that starts above its own
// beginning, and reads the current folder of the process.
#include "paths/canonical_path.h"
#include "platform/current_folder.h"
#include "reporting/report.h"
#include "zefarchiver/utilities.h"

std::string zefMakePathCanonical(std::string path) {
  if (zef::BeginsWithParent(path)) {
    zef::Report(zef::ZEFARCHIVER_CANNOT_CANONICALIZE_RELATIVE_PATH, path.c_str());
    return std::string();
  }
  return zef::CanonicalPath(path, zef::ReadCurrentFolder);
}
