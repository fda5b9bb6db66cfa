// zef: builds, unpacks, lists and reads ZEF archives from the command line.
#include <clocale>
#include <cstdio>
#include <new>

#include "channels.h"
#include "command_line.h"
#include "commands.h"
#include "platform/host_process.h"
#include "zefarchiver/zefarchiver.h"

namespace {

int RunCommand(const zef::tool::CommandLine& line) {
  using namespace zef::tool;
  switch (line.command) {
    case Command::kCreate:
      return RunCreate(line);
    case Command::kExtract:
      return RunExtract(line);
    case Command::kList:
      return RunList(line);
    case Command::kTest:
      return RunTest(line);
    case Command::kCat:
      return RunCat(line);
    case Command::kNone:
      break;
  }
  return 1;
}

// Listing and reading one entry use no more of the locale than the
// language of the messages and the character set; taking only those saves
// the loading of every other category (a file each for C.UTF-8, where the
// locale archive lacks it), a good part of what zef cat costs. The other
// commands take it all (the progress line writes numbers as the user does).
void UseUsersLocale(zef::tool::Command command) {
#ifdef LC_MESSAGES
  if (command == zef::tool::Command::kList || command == zef::tool::Command::kCat) {
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    return;
  }
#endif
  (void)command;
  std::setlocale(LC_ALL, "");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zef::tool;
  const CommandLine line = ParseCommandLine(argc, argv);
  if (!line.usageError.empty()) {
    std::fprintf(stderr, "zef: %s (see 'zef --help')\n", line.usageError.c_str());
    return 2;
  }
  if (line.showVersion) {
    std::printf("zef %s\n", ZEFARCHIVER_VERSION_STRING);
    return 0;
  }
  if (line.showHelp || line.command == Command::kNone) {
    std::fputs(UsageText(line.command).c_str(), stdout);
    return 0;
  }

  // The library's messages follow the user's language, and its path scans
  // the user's character set.
  UseUsersLocale(line.command);
  zef::ShowProcessCodePageOnConsole();
  InstallChannelHandlers();
  int status = 1;
  try {
    status = RunCommand(line);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zef: out of memory\n");
  }
  ShowHeldErrorText();
  return status;
}
