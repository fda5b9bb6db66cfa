// The zef command line: what the user asked for, or why it makes no sense.
#ifndef ZEF_TOOLS_COMMAND_LINE_H
#define ZEF_TOOLS_COMMAND_LINE_H

#include <cstdint>
#include <string>
#include <vector>

namespace zef::tool {

enum class Command { kNone, kCreate, kExtract, kList, kTest, kCat };

struct CommandLine {
  Command command = Command::kNone;
  bool showHelp = false;     // --help, for the command when one was given
  bool showVersion = false;  // --version
  std::string usageError;    // one line; not empty when the command line is wrong

  // create
  uint32_t level = 6;
  bool storeLinks = false;  // -y, --symlinks
  bool strict = false;      // --strict: a source that cannot be stored stops the build
  // create and extract
  bool quiet = false;                 // -q: no progress line, no summary
  bool overwrite = true;              // false: --no-overwrite asks before replacing
  std::vector<std::string> excludes;  // -x PATTERN, each
  unsigned threads = 0;               // -T N: 0 for one per core
  // extract
  std::string folder;  // -d; empty for the current folder
  bool junkPaths = false;
  bool keepExisting = false;     // -n: existing files are kept, no question
  bool replaceExisting = false;  // -o: existing files are replaced, no question
  // extract, list, test and cat
  std::string namesCharset;  // -O CHARSET: of names without a UTF-8 form
  // list and test
  bool verbose = false;  // -v
  // list
  bool rows = false;  // --rows: the library's own listing

  std::string archive;
  std::vector<std::string> operands;  // create: paths; extract, test: entries; cat: the entry
};

// Parses argv[1..argc-1]. Options may come before, between or after the
// operands; "--" ends the options.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The text of zef --help, or of zef COMMAND --help.
std::string UsageText(Command command);

}  // namespace zef::tool

#endif
