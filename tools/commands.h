// The commands of zef. Each returns the process's exit status:
// 0 on success, 1 when the operation failed.
#ifndef ZEF_TOOLS_COMMANDS_H
#define ZEF_TOOLS_COMMANDS_H

#include "command_line.h"

namespace zef::tool {

int RunCreate(const CommandLine& line);
int RunExtract(const CommandLine& line);
int RunList(const CommandLine& line);
int RunTest(const CommandLine& line);
int RunCat(const CommandLine& line);

}  // namespace zef::tool

#endif
