// The commands whose library entry points this build lacks.
#include <cstdio>

#include "commands.h"

namespace zef::tool {
namespace {

[[maybe_unused]] int Unavailable(const char* command) {
  std::fprintf(stderr, "zef: %s is not available in this build of the library\n", command);
  return 1;
}

}  // namespace

#if !ZEF_TOOL_HAS_READER
int RunExtract(const CommandLine&) { return Unavailable("extract"); }
int RunList(const CommandLine&) { return Unavailable("list"); }
int RunCat(const CommandLine&) { return Unavailable("cat"); }
#endif
#if !ZEF_TOOL_HAS_WRITER
int RunCreate(const CommandLine&) { return Unavailable("create"); }
#endif

}  // namespace zef::tool
