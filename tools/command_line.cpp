/*
 * Turns argv into a CommandLine in two loops: the first takes the command word, the second hands
 * words with a leading '-' to the option parser and collects the rest. The command has to be known
 * first, because the same option can be valid for one command and unknown for another. Operands
 * are counted after the last word is read, since options may stand between them. Nothing is
 * printed and no exit status is chosen here: the first problem found goes into usageError and
 * parsing stops. The help texts are kept apart, one literal for each command and a general one.
 */
#include "command_line.h"

namespace zef::tool {
namespace {

// One row ties the word typed to its enum value. The parser searches by name and the messages
// search by value, so both directions stay in step.
struct CommandName {
  const char* name;
  Command command;
};

// A new command needs a row here to be recognised. Command::kNone has none, so no word can select
// it.
constexpr CommandName kCommands[] = {
    {"create", Command::kCreate}, {"extract", Command::kExtract}, {"list", Command::kList},
    {"test", Command::kTest},     {"cat", Command::kCat},
};

// The pointer returned is to a string literal, so it stays valid for the whole run and callers
// need not copy it.
const char* NameOf(Command command) {
  for (const CommandName& entry : kCommands) {
    if (entry.command == command) return entry.name;
  }
  return "";
}

// A thread count: decimal digits, at most 4 of them.
bool TakeThreadCount(const std::string& text, unsigned& threads) {
  // These checks must come before std::stoul, which throws on empty text and accepts leading
  // blanks, a sign and trailing letters. Four digits cap the value at 9999, so neither the
  // conversion nor the cast can overflow. On false, threads keeps its old value.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // "0" passes as well and keeps the default meaning, one thread per core; "0008" gives 8.
  threads = static_cast<unsigned>(std::stoul(text));
  return true;
}

// Exactly one digit is accepted: "-9" is a level, while "-10" is not and ends up as an unknown
// option.
bool IsLevelOption(const std::string& arg) {
  return arg.size() == 2 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

// Takes one option of the command; false (with the reason set) when the
// option is unknown or lacks its value.
bool TakeOption(CommandLine& line, const std::string& arg, int& index, int argc,
                const char* const* argv) {
  // The caller passes words of at least two characters that start with '-'. An option that takes a
  // separate value moves index onto that value, and the caller's own ++index then steps past it.
  const Command command = line.command;
  if (arg == "--help" || arg == "-h") {
    // Help is only noted, so the words after it are still parsed and a wrong option there still
    // sets usageError.
    line.showHelp = true;
    return true;
  }
  if (command == Command::kCreate) {
    if (IsLevelOption(arg)) {
      // "-7" gives '7' - '0' = 7. When several levels are given, the last one wins.
      line.level = static_cast<uint32_t>(arg[1] - '0');
      return true;
    }
    if (arg == "-y" || arg == "--symlinks") {
      line.storeLinks = true;
      return true;
    }
    if (arg == "--strict") {
      line.strict = true;
      return true;
    }
  }
  if (command == Command::kCreate || command == Command::kExtract) {
    // Three spellings arrive here: "-T 4", "-T4" and "--threads 4". "--threads=4" matches none of
    // them and is reported as unknown.
    if (arg == "-T" || arg == "--threads" || (arg.compare(0, 2, "-T") == 0 && arg.size() > 2)) {
      // "--threads" is also longer than two characters, so the second character decides: 'T' means
      // the number is attached, '-' means it is the next word.
      const bool attached = arg.size() > 2 && arg[1] == 'T';
      if (!attached && index + 1 >= argc) {
        line.usageError = "option " + arg + " needs a number of threads";
        return false;
      }
      // The next word is taken whatever it looks like: "-T -q" reads "-q" as the count, which is
      // then refused by name.
      const std::string count = attached ? arg.substr(2) : argv[++index];
      if (!TakeThreadCount(count, line.threads)) {
        line.usageError = "option -T needs a number of threads, not '" + count + "'";
        return false;
      }
      return true;
    }
    if (arg == "-q" || arg == "--quiet") {
      line.quiet = true;
      return true;
    }
    if (arg == "--no-overwrite") {
      line.overwrite = false;
      return true;
    }
    if (arg == "-x" || arg == "--exclude") {
      // The bounds test comes first, so argv is not read past its last word. An empty pattern
      // counts as a missing one.
      if (index + 1 >= argc || argv[index + 1][0] == '\0') {
        line.usageError = "option " + arg + " needs a pattern";
        return false;
      }
      // Patterns add up in the order given, unlike single-valued options, where a later one
      // replaces an earlier one.
      line.excludes.push_back(argv[++index]);
      return true;
    }
  }
  // Capital O: "-o" does not match here and is extract's overwrite option. Both "-OCP932" and "-O
  // CP932" store "CP932".
  if (command != Command::kCreate && arg.compare(0, 2, "-O") == 0) {
    if (arg.size() > 2) {
      line.namesCharset = arg.substr(2);
      return true;
    }
    if (index + 1 >= argc || argv[index + 1][0] == '\0') {
      line.usageError = "option -O needs a character set";
      return false;
    }
    line.namesCharset = argv[++index];
    return true;
  }
  if (command == Command::kList || command == Command::kTest) {
    if (arg == "-v" || arg == "--verbose") {
      line.verbose = true;
      return true;
    }
  }
  if (command == Command::kList && arg == "--rows") {
    line.rows = true;
    return true;
  }
  if (command == Command::kExtract) {
    if (arg == "-n" || arg == "--keep") {
      line.keepExisting = true;
      return true;
    }
    if (arg == "-o" || arg == "--overwrite") {
      line.replaceExisting = true;
      return true;
    }
    if (arg == "--junk-paths" || arg == "-j") {
      line.junkPaths = true;
      return true;
    }
    // The bare form has to be tested before the prefix test below, which would match "-d" too and
    // store an empty folder.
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
      // "-d/opt/app" stores "/opt/app". The result cannot be empty, because a bare "-d" has
      // returned already.
      line.folder = arg.substr(2);
      return true;
    }
  }
  // Options that belong to another command end here too, as do joined flags: "zef list -q" gives
  // "unknown option '-q' for list".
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
  // The first word was the archive and args is not empty, so begin() + 1 is valid; with the
  // archive alone, operands becomes empty.
  line.operands.assign(args.begin() + 1, args.end());
  // Tested after the whole line is read, so the order of the options does not matter. If -o meets
  // both -n and --no-overwrite, the message names -n.
  if (line.replaceExisting && (line.keepExisting || !line.overwrite)) {
    line.usageError = line.keepExisting ? "options -o and -n exclude each other"
                                        : "options -o and --no-overwrite exclude each other";
    return;
  }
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
    // Extract and test accept any number of operands; none means the whole archive. The parser
    // returns before this point when no command was given.
    case Command::kExtract:
    case Command::kTest:
    case Command::kNone:
      break;
  }
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  int index = 1;
  // The ++index runs before the condition is tested again, so after a match index already points
  // at the word behind the command.
  for (; index < argc && line.command == Command::kNone; ++index) {
    const std::string arg = argv[index];
    if (arg == "--help" || arg == "-h") {
      line.showHelp = true;
      // The command is still kNone here, which selects the general help text.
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
      // A lone "-" is called a command, not an option, as it has no letter behind the dash.
      line.usageError = arg.size() > 1 && arg[0] == '-' ? "unknown option '" + arg + "'"
                                                        : "unknown command '" + arg + "'";
      return line;
    }
  }
  // Reached when no word follows the program name, since any other first word has matched or
  // returned above.
  if (line.command == Command::kNone) {
    line.usageError = "missing command";
    return line;
  }

  std::vector<std::string> args;
  bool optionsEnded = false;
  for (; index < argc; ++index) {
    const std::string arg = argv[index];
    // The first "--" is dropped and later words become operands even with a leading '-', including
    // a second "--". A lone "-" is an operand in either case, which lets it name the archive.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      // On an error the words collected so far are discarded: archive and operands stay empty, so
      // usageError has to be looked at before them.
      if (!TakeOption(line, arg, index, argc, argv)) return line;
    } else {
      args.push_back(arg);
    }
  }
  // Help skips the operand check, so "zef cat --help" works without an archive name.
  if (line.showHelp) return line;
  CheckOperands(line, args);
  return line;
}

// These texts repeat facts set elsewhere, such as the default level 6 and thread count 0 of
// CommandLine and the spellings accepted by the option parser; a change there needs one here.
std::string UsageText(Command command) {
  switch (command) {
    case Command::kCreate:
      return "Usage: zef create [-0 ... -9] [-x PATTERN]... [--no-overwrite] [-q] [-y]\n"
             "                  [--strict] [-T N] ARCHIVE PATH...\n"
             "Builds ARCHIVE from the files and folders given; folders are added with\n"
             "everything in them. An ARCHIVE name without any '.' gets \".zef\"; '-'\n"
             "writes the archive to standard output. What cannot be stored is named\n"
             "with its reason and left out (exit status 1).\n"
             "  -0 ... -9        compression level (0 stores, default 6)\n"
             "  -x PATTERN       leave out entries whose name matches PATTERN ('*.o',\n"
             "                   'build/*'); may be given more than once\n"
             "  --no-overwrite   refuse to replace an existing archive\n"
             "  -q, --quiet      no progress line\n"
             "  -y, --symlinks   store symbolic links as links, not what they lead to\n"
             "  --strict         build nothing when anything would be left out\n"
             "  -T, --threads N  compress on N threads (default 0: one per core); the\n"
             "                   archive is the same for every N\n"
             "Example:\n"
             "  zef create app.zef bin config -x '*.bak'\n"
             "  zef create - src | ssh host 'cat > src.zip'\n";
    case Command::kExtract:
      return "Usage: zef extract [-d DIR] [-o | -n | --no-overwrite] [-j] [-x PATTERN]...\n"
             "                   [-O CHARSET] [-T N] [-q]\n"
             "                   ARCHIVE [ENTRY | DIR/ | PATTERN]...\n"
             "Unpacks the whole archive, or the entries selected, into DIR. An ENTRY is\n"
             "looked up as the library looks names up; DIR/ selects everything below it;\n"
             "a PATTERN ('*.txt', 'docs/*') selects the names it matches. Entries that\n"
             "fail are reported with their reason and the rest is still extracted.\n"
             "An existing file is never replaced unasked: on a terminal the question\n"
             "is asked; otherwise the file is kept, named, and the exit status is 1.\n"
             "  -d DIR           target folder (default: the current folder)\n"
             "  -o, --overwrite  replace existing files without asking\n"
             "  -n, --keep       never replace an existing file, never ask\n"
             "  --no-overwrite   ask before replacing an existing file, answers read\n"
             "                   from standard input even when it is no terminal\n"
             "  -j, --junk-paths write every file under its last name component\n"
             "  -x PATTERN       leave out entries whose name matches PATTERN\n"
             "  -O CHARSET       names without the UTF-8 flag are in CHARSET (CP932,\n"
             "                   SHIFT_JIS, CP437...), converted to the locale's\n"
             "  -T, --threads N  write files on N threads (default 0: one per core)\n"
             "  -q, --quiet      no progress line and no summary\n"
             "Example:\n"
             "  zef extract -d /opt/app app.zef 'config/*' -x '*.bak'\n";
    case Command::kList:
      return "Usage: zef list [-v | --rows] [-O CHARSET] ARCHIVE\n"
             "Prints the entries of ARCHIVE as unzip -l does: length, date, time, name,\n"
             "and a totals line. Control characters in names are shown as ^X.\n"
             "  -v, --verbose    also method, compressed size, ratio, CRC-32 and mode,\n"
             "                   as unzip -v\n"
             "  --rows           the library's own listing rows, unchanged\n"
             "  -O CHARSET       names without the UTF-8 flag are in CHARSET\n"
             "Example:\n"
             "  zef list -v app.zef\n";
    case Command::kTest:
      return "Usage: zef test [-v] [-O CHARSET] ARCHIVE [ENTRY...]\n"
             "Reads every entry (or the named ones) and checks its CRC-32, as unzip -t:\n"
             "one line for each entry that fails, with the reason, then a summary.\n"
             "Exit status 1 when any entry failed.\n"
             "  -v, --verbose    a line for every entry: unzip -t's whole report\n"
             "  -O CHARSET       names without the UTF-8 flag are in CHARSET\n"
             "Example:\n"
             "  zef test app.zef\n";
    case Command::kCat:
      return "Usage: zef cat [-O CHARSET] ARCHIVE ENTRY\n"
             "Writes the bytes of ENTRY to standard output, as they are, while they are\n"
             "read; nothing is stored on the way. Its CRC-32 is checked at the end.\n"
             "  -O CHARSET       names without the UTF-8 flag are in CHARSET\n"
             "Example:\n"
             "  zef cat app.zef config/settings.ini | less\n";
    // Leaves the switch for the general text below, the one that lists the commands and the exit
    // statuses.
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
         "  test      check every entry's data against its CRC-32\n"
         "  cat       write one entry to standard output\n"
         "\n"
         "  zef COMMAND --help   shows the options of a command, with an example\n"
         "  zef --version        shows the version\n"
         "\n"
         "Exit status: 0 on success, 1 when the operation failed, 2 for a usage error.\n";
}

}  // namespace zef::tool
