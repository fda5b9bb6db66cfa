// zef extract: the whole archive or the named entries, through the reader.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "commands.h"
#include "platform/host_process.h"
#include "zefarchiver/zefarchiver.h"

namespace zef::tool {

int RunExtract(const CommandLine& line) {
  const bool usePaths = !line.junkPaths;
  std::string prefix;
  if (!line.folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(line.folder, error);
    if (error) {
      std::fprintf(stderr, "zef: cannot create folder '%s': %s\n", line.folder.c_str(),
                   error.message().c_str());
      return 1;
    }
    // The reader puts its folder in front of each name as it is.
    if (usePaths) prefix = line.folder.back() == '/' ? line.folder : line.folder + "/";
  }

  std::unique_ptr<ZEFArchReader> reader(getZipReader());
  if (reader->OpenInFolder(line.archive.c_str(), prefix.c_str(), line.overwrite, usePaths) != 0) {
    return 1;
  }
  // Without paths every file lands in the current folder under its last
  // name, so the target folder has to become the current one.
  std::string reason;
  if (!usePaths && !line.folder.empty() && !ChangeCurrentFolder(line.folder, reason)) {
    std::fprintf(stderr, "zef: cannot enter folder '%s': %s\n", line.folder.c_str(),
                 reason.c_str());
    reader->Close();
    return 1;
  }

  bool failed = false;
  if (line.operands.empty()) {
    failed = reader->ExtractAll(false) != 0;
  } else {
    for (const std::string& entry : line.operands) {
      if (reader->ExtractEntry(entry.c_str(), false) != 0) failed = true;
    }
  }
  reader->Close();
  return failed ? 1 : 0;
}

}  // namespace zef::tool
