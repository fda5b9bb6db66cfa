#include "command_line.h"

namespace zef::tool {
namespace {

struct CommandName {
  const char* name;
  Command command;
};

constexpr CommandName kCommands[] = {
    {"create", Command::kCreate},
    {"extract", Command::kExtract},
    {"list", Command::kList},
    {"cat", Command::kCat},
};

const char* NameOf(Command command) {
  for (const CommandName& entry : kCommands) {
    if (entry.command == command) return entry.name;
  }
  return "";
}

bool IsLevelOption(const std::string& arg) {
  return arg.size() == 2 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

// Takes one option of the command; false (with the reason set) when the
// option is unknown or lacks its value.
bool TakeOption(CommandLine& line, const std::string& arg, int& index, int argc,
                const char* const* argv) {
  const Command command = line.command;
  if (arg == "--help" || arg == "-h") {
    line.showHelp = true;
    return true;
  }
  if (command == Command::kCreate) {
    if (IsLevelOption(arg)) {
      line.level = static_cast<uint32_t>(arg[1] - '0');
      return true;
    }
    if (arg == "-q" || arg == "--quiet") {
      line.quiet = true;
      return true;
    }
    if (arg == "-y" || arg == "--symlinks") {
      line.storeLinks = true;
      return true;
    }
  }
  if (command == Command::kCreate || command == Command::kExtract) {
    if (arg == "--no-overwrite") {
      line.overwrite = false;
      return true;
    }
  }
  if (command == Command::kExtract) {
    if (arg == "--junk-paths" || arg == "-j") {
      line.junkPaths = true;
      return true;
    }
    if (arg == "-d") {
      if (index + 1 >= argc) {
        line.usageError = "option -d needs a folder";
        return false;
      }
      line.folder = argv[++index];
      if (line.folder.empty()) {
        line.usageError = "option -d needs a folder";
        return false;
      }
      return true;
    }
    if (arg.compare(0, 2, "-d") == 0) {
      line.folder = arg.substr(2);
      return true;
    }
  }
  line.usageError = std::string("unknown option '") + arg + "' for " + NameOf(command);
  return false;
}

// Checks the number of operands once the whole line is read.
void CheckOperands(CommandLine& line, std::vector<std::string>& args) {
  const char* name = NameOf(line.command);
  if (args.empty()) {
    line.usageError = std::string(name) + ": missing archive name";
    return;
  }
  line.archive = args.front();
  // An empty name would become the hidden file ".zef".
  if (line.archive.empty()) {
    line.usageError = std::string(name) + ": empty archive name";
    return;
  }
  line.operands.assign(args.begin() + 1, args.end());
  switch (line.command) {
    case Command::kCreate:
      if (line.operands.empty()) line.usageError = "create: missing paths to add";
      break;
    case Command::kList:
      if (!line.operands.empty()) line.usageError = "list: too many arguments";
      break;
    case Command::kCat:
      if (line.operands.empty()) line.usageError = "cat: missing entry name";
      if (line.operands.size() > 1) line.usageError = "cat: too many arguments";
      break;
    case Command::kExtract:
    case Command::kNone:
      break;
  }
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  int index = 1;
  for (; index < argc && line.command == Command::kNone; ++index) {
    const std::string arg = argv[index];
    if (arg == "--help" || arg == "-h") {
      line.showHelp = true;
      return line;
    }
    if (arg == "--version") {
      line.showVersion = true;
      return line;
    }
    for (const CommandName& entry : kCommands) {
      if (arg == entry.name) line.command = entry.command;
    }
    if (line.command == Command::kNone) {
      line.usageError = arg.size() > 1 && arg[0] == '-' ? "unknown option '" + arg + "'"
                                                        : "unknown command '" + arg + "'";
      return line;
    }
  }
  if (line.command == Command::kNone) {
    line.usageError = "missing command";
    return line;
  }

  std::vector<std::string> args;
  bool optionsEnded = false;
  for (; index < argc; ++index) {
    const std::string arg = argv[index];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (!TakeOption(line, arg, index, argc, argv)) return line;
    } else {
      args.push_back(arg);
    }
  }
  if (line.showHelp) return line;
  CheckOperands(line, args);
  return line;
}

std::string UsageText(Command command) {
  switch (command) {
    case Command::kCreate:
      return "Usage: zef create [-0 ... -9] [--no-overwrite] [-q] [-y] ARCHIVE PATH...\n"
             "Builds ARCHIVE from the files and folders given; folders are added with\n"
             "everything in them. An ARCHIVE name without any '.' gets \".zef\".\n"
             "  -0 ... -9        compression level (0 stores, default 6)\n"
             "  --no-overwrite   refuse to replace an existing archive\n"
             "  -q, --quiet      no progress display\n"
             "  -y, --symlinks   store symbolic links as links, not what they lead to\n";
    case Command::kExtract:
      return "Usage: zef extract [-d DIR] [--no-overwrite] [--junk-paths] ARCHIVE [ENTRY...]\n"
             "Unpacks the whole archive, or the named entries, into DIR.\n"
             "  -d DIR           target folder (default: the current folder)\n"
             "  --no-overwrite   ask before replacing an existing file\n"
             "  -j, --junk-paths write every file under its last name component\n";
    case Command::kList:
      return "Usage: zef list ARCHIVE\n"
             "Prints the entries of ARCHIVE.\n";
    case Command::kCat:
      return "Usage: zef cat ARCHIVE ENTRY\n"
             "Writes the bytes of ENTRY to standard output.\n";
    case Command::kNone:
      break;
  }
  return "Usage: zef COMMAND [OPTION...] ARCHIVE [ARGUMENT...]\n"
         "Builds and unpacks ZEF archives (ZIP files).\n"
         "\n"
         "Commands:\n"
         "  create    build an archive from files and folders\n"
         "  extract   unpack an archive, or some of its entries\n"
         "  list      list the entries of an archive\n"
         "  cat       write one entry to standard output\n"
         "\n"
         "  zef COMMAND --help   shows the options of a command\n"
         "  zef --version        shows the version\n"
         "\n"
         "Exit status: 0 on success, 1 when the operation failed, 2 for a usage error.\n";
}

}  // namespace zef::tool
