// The zef command line: what each line asks for, and the one-line reason
// for every line that makes no sense.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zef::tool {
namespace {

// Puts the program name in front, so a table row lists just what a user types after zef. The
// vector is taken by value, so the insertion leaves the caller's row unchanged. Unlike the argv of
// main, the array has no null pointer after its last element: the parser has to stop at the count.
CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zef");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

// One refused line, without the program name, and the whole text of its reason, compared exactly
// rather than as a fragment.
struct UsageErrorCase {
  std::vector<const char*> args;
  const char* reason;
};

TEST(CommandLineTest, UsageErrorsGiveOneLineReasons) {
  // Reasons quote options as they were typed, so -o with --no-overwrite is reported under those
  // two spellings. An empty value counts as a missing one for -d, and an empty archive name has a
  // reason apart from an absent one. The -1 after --threads is read as its value, not as an option
  // of its own.
  const UsageErrorCase cases[] = {
      {{}, "missing command"},
      {{"frob"}, "unknown command 'frob'"},
      {{"-x"}, "unknown option '-x'"},
      {{"create"}, "create: missing archive name"},
      {{"create", "a.zef"}, "create: missing paths to add"},
      {{"create", "", "dir"}, "create: empty archive name"},
      {{"extract", ""}, "extract: empty archive name"},
      {{"create", "-d", "out", "a.zef", "x"}, "unknown option '-d' for create"},
      {{"create", "--junk-paths", "a.zef", "x"}, "unknown option '--junk-paths' for create"},
      {{"extract"}, "extract: missing archive name"},
      {{"extract", "a.zef", "-d"}, "option -d needs a folder"},
      {{"extract", "-d", "", "a.zef"}, "option -d needs a folder"},
      {{"extract", "-5", "a.zef"}, "unknown option '-5' for extract"},
      {{"extract", "a.zef", "-T"}, "option -T needs a number of threads"},
      {{"extract", "-Tx", "a.zef"}, "option -T needs a number of threads, not 'x'"},
      {{"extract", "--threads", "-1", "a.zef"}, "option -T needs a number of threads, not '-1'"},
      {{"list"}, "list: missing archive name"},
      {{"list", "a.zef", "b"}, "list: too many arguments"},
      {{"list", "--no-overwrite", "a.zef"}, "unknown option '--no-overwrite' for list"},
      {{"extract", "-o", "-n", "a.zef"}, "options -o and -n exclude each other"},
      {{"extract", "--no-overwrite", "a.zef", "--overwrite"},
       "options -o and --no-overwrite exclude each other"},
      {{"create", "-o", "a.zef", "x"}, "unknown option '-o' for create"},
      {{"list", "a.zef", "-O"}, "option -O needs a character set"},
      {{"create", "-O", "CP932", "a.zef", "x"}, "unknown option '-O' for create"},
      {{"cat", "a.zef"}, "cat: missing entry name"},
      {{"cat", "a.zef", "b", "c"}, "cat: too many arguments"},
  };
  for (const UsageErrorCase& c : cases) {
    const CommandLine line = Parse(c.args);
    // The first row has no arguments at all, so args[0] may be read for the failure text only
    // after the empty check.
    EXPECT_EQ(line.usageError, c.reason) << "args[0]: " << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(line.usageError.find('\n'), std::string::npos);
  }
}

TEST(CommandLineTest, CreateTakesAThreadCountAsExtractDoes) {
  // The thread count is compared only when error is empty; in the refused rows the 0 is just a
  // filler.
  struct Case {
    std::vector<const char*> args;
    unsigned threads;
    std::string error;
  };
  // A -T with a space takes the next argument whatever it is: in "-T a.zef dir" the archive name
  // becomes the value and is quoted in the reason. Zero is both the default and what -T0 gives, so
  // the two cannot be told apart afterwards. 12345 is all digits and still refused, so the count
  // has an upper limit as well.
  const Case cases[] = {
      {{"create", "a.zef", "dir"}, 0, ""},  // one per core
      {{"create", "-T1", "a.zef", "dir"}, 1, ""},
      {{"create", "-T", "8", "a.zef", "dir"}, 8, ""},
      {{"create", "a.zef", "dir", "--threads", "4"}, 4, ""},
      {{"create", "-T0", "a.zef", "dir"}, 0, ""},
      {{"create", "a.zef", "dir", "-T"}, 0, "option -T needs a number of threads"},
      {{"create", "-T", "a.zef", "dir"}, 0, "option -T needs a number of threads, not 'a.zef'"},
      {{"create", "-T-1", "a.zef", "dir"}, 0, "option -T needs a number of threads, not '-1'"},
      {{"create", "-T12345", "a.zef", "dir"},
       0,
       "option -T needs a number of threads, not '12345'"},
      {{"list", "-T2", "a.zef"}, 0, "unknown option '-T2' for list"},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.args);
    EXPECT_EQ(line.usageError, c.error) << c.args[1];
    if (line.usageError.empty()) {
      EXPECT_EQ(line.threads, c.threads) << c.args[1];
    }
  }
}

// The first argument that is neither an option nor an option's value is the archive, and the later
// ones are operands in the order given. The first line has no options and so pins the defaults.
TEST(CommandLineTest, CreateTakesLevelOverwriteQuietAndPaths) {
  CommandLine line = Parse({"create", "a.zef", "dir", "file.txt"});
  EXPECT_TRUE(line.usageError.empty());
  EXPECT_EQ(line.command, Command::kCreate);
  EXPECT_EQ(line.level, 6u);
  EXPECT_TRUE(line.overwrite);
  EXPECT_FALSE(line.quiet);
  EXPECT_FALSE(line.storeLinks);
  EXPECT_EQ(line.archive, "a.zef");
  EXPECT_EQ(line.operands, (std::vector<std::string>{"dir", "file.txt"}));
  EXPECT_TRUE(Parse({"create", "-y", "a.zef", "dir"}).storeLinks);
  EXPECT_TRUE(Parse({"create", "a.zef", "dir", "--symlinks"}).storeLinks);
  EXPECT_EQ(Parse({"extract", "-y", "a.zef"}).usageError, "unknown option '-y' for extract");

  // Options may stand before, between and after the operands. Here -0 sets level 0 and the final
  // -9 replaces it, while a.zef and dir are still found as archive and path.
  line = Parse({"create", "-0", "--no-overwrite", "a.zef", "-q", "dir", "-9"});
  EXPECT_TRUE(line.usageError.empty());
  EXPECT_EQ(line.level, 9u);  // the last level given wins
  EXPECT_FALSE(line.overwrite);
  EXPECT_TRUE(line.quiet);
  EXPECT_EQ(line.operands, (std::vector<std::string>{"dir"}));
}

TEST(CommandLineTest, DoubleDashEndsTheOptions) {
  // Without the "--", -9 would set the level. After it, -a.zef is the archive, -9 is a path to
  // add, and the level stays at its default of 6.
  const CommandLine line = Parse({"create", "--", "-a.zef", "-9"});
  EXPECT_TRUE(line.usageError.empty());
  EXPECT_EQ(line.level, 6u);
  EXPECT_EQ(line.archive, "-a.zef");
  EXPECT_EQ(line.operands, (std::vector<std::string>{"-9"}));
}

// Operands after the archive name the entries to extract; with none given the list stays empty and
// that is no error. The value of -d may be the next argument or be attached to the option, as in
// -dout/sub.
TEST(CommandLineTest, ExtractTakesFolderJunkPathsAndEntries) {
  CommandLine line = Parse({"extract", "-d", "out", "--junk-paths", "a.zef", "x/y", "z"});
  EXPECT_TRUE(line.usageError.empty());
  EXPECT_EQ(line.command, Command::kExtract);
  EXPECT_EQ(line.folder, "out");
  EXPECT_TRUE(line.junkPaths);
  EXPECT_TRUE(line.overwrite);
  EXPECT_EQ(line.archive, "a.zef");
  EXPECT_EQ(line.operands, (std::vector<std::string>{"x/y", "z"}));

  EXPECT_EQ(line.threads, 0u);
  EXPECT_EQ(Parse({"extract", "-T1", "a.zef"}).threads, 1u);
  EXPECT_EQ(Parse({"extract", "-T", "8", "a.zef"}).threads, 8u);
  EXPECT_EQ(Parse({"extract", "a.zef", "--threads", "3"}).threads, 3u);

  // The result is replaced as a whole, so junkPaths and the operands from the first line must be
  // back at their defaults here.
  line = Parse({"extract", "-dout/sub", "--no-overwrite", "a.zef"});
  EXPECT_TRUE(line.usageError.empty());
  EXPECT_EQ(line.folder, "out/sub");
  EXPECT_FALSE(line.overwrite);
  EXPECT_FALSE(line.junkPaths);
  EXPECT_TRUE(line.operands.empty());
}

TEST(CommandLineTest, ListAndCat) {
  CommandLine line = Parse({"list", "a.zef"});
  EXPECT_TRUE(line.usageError.empty());
  EXPECT_EQ(line.command, Command::kList);
  EXPECT_EQ(line.archive, "a.zef");

  // Unlike list, which takes the archive alone, cat needs exactly one entry name; the error table
  // above holds the cases with none and with two.
  line = Parse({"cat", "a.zef", "dir/entry.bin"});
  EXPECT_TRUE(line.usageError.empty());
  EXPECT_EQ(line.command, Command::kCat);
  EXPECT_EQ(line.operands, (std::vector<std::string>{"dir/entry.bin"}));

  // A lone "-" is an operand, not an option.
  line = Parse({"cat", "a.zef", "-"});
  EXPECT_TRUE(line.usageError.empty());
  EXPECT_EQ(line.operands, (std::vector<std::string>{"-"}));
}

TEST(CommandLineTest, HelpAndVersion) {
  CommandLine line = Parse({"--help"});
  EXPECT_TRUE(line.showHelp);
  EXPECT_EQ(line.command, Command::kNone);
  EXPECT_TRUE(Parse({"--version"}).showVersion);

  // A command's --help needs none of its operands.
  line = Parse({"extract", "--help"});
  EXPECT_TRUE(line.usageError.empty());
  EXPECT_TRUE(line.showHelp);
  // The command is kept beside showHelp, which lets a caller pick the usage text of that command
  // rather than the general one.
  EXPECT_EQ(line.command, Command::kExtract);

  EXPECT_NE(UsageText(Command::kNone).find("Usage: zef COMMAND"), std::string::npos);
  EXPECT_NE(UsageText(Command::kCreate).find("Usage: zef create"), std::string::npos);
  EXPECT_NE(UsageText(Command::kExtract).find("--junk-paths"), std::string::npos);
  // The whole synopsis is compared, so a new option for list, test or cat has to be added to these
  // strings too.
  EXPECT_NE(UsageText(Command::kList).find("Usage: zef list [-v | --rows] [-O CHARSET] ARCHIVE"),
            std::string::npos);
  EXPECT_NE(UsageText(Command::kTest).find("Usage: zef test [-v] [-O CHARSET] ARCHIVE [ENTRY...]"),
            std::string::npos);
  EXPECT_NE(UsageText(Command::kCat).find("Usage: zef cat [-O CHARSET] ARCHIVE ENTRY"),
            std::string::npos);
  // Each command's help must have an example line that starts with zef, indented by two spaces.
  // The general text for kNone is not held to this.
  for (Command command :
       {Command::kCreate, Command::kExtract, Command::kList, Command::kTest, Command::kCat}) {
    EXPECT_NE(UsageText(command).find("\nExample:\n  zef "), std::string::npos)
        << UsageText(command);
  }
}

TEST(CommandLineTest, SelectionKeepingAndListingOptions) {
  // Excludes gather in the order given, on either side of the operands, whereas a repeated level
  // replaces the one before. The value after -x is taken from the operands, so only docs/ is left
  // there.
  CommandLine line = Parse({"extract", "-n", "-x", "*.bak", "a.zef", "docs/", "-x", "tmp/*", "-q"});
  EXPECT_TRUE(line.usageError.empty()) << line.usageError;
  EXPECT_TRUE(line.keepExisting);
  EXPECT_FALSE(line.replaceExisting);
  EXPECT_TRUE(line.quiet);
  EXPECT_TRUE(Parse({"extract", "-o", "a.zef"}).replaceExisting);
  EXPECT_TRUE(Parse({"extract", "a.zef", "--overwrite"}).replaceExisting);
  // -O CHARSET, or -OCHARSET, for every command that reads an archive.
  for (const char* command : {"extract", "list", "test", "cat"}) {
    // The extra x is an entry name for extract, test and cat, but one argument too many for list.
    // Only the character set is compared, so it must be filled in even on a line that ends in a
    // usage error.
    EXPECT_EQ(Parse({command, "-O", "CP932", "a.zef", "x"}).namesCharset, "CP932") << command;
    EXPECT_EQ(Parse({command, "-OSHIFT_JIS", "a.zef", "x"}).namesCharset, "SHIFT_JIS") << command;
  }
  // The loop parses into temporaries, so line still holds the extract line from the top of the
  // test.
  EXPECT_EQ(line.excludes, (std::vector<std::string>{"*.bak", "tmp/*"}));
  EXPECT_EQ(line.operands, (std::vector<std::string>{"docs/"}));

  line = Parse({"create", "-x", "*.o", "a.zef", "src"});
  EXPECT_TRUE(line.usageError.empty()) << line.usageError;
  EXPECT_EQ(line.excludes, (std::vector<std::string>{"*.o"}));

  line = Parse({"list", "-v", "a.zef"});
  EXPECT_TRUE(line.verbose);
  EXPECT_FALSE(line.rows);
  EXPECT_TRUE(Parse({"list", "--rows", "a.zef"}).rows);

  // The test command takes any number of entry names after the archive, and shares -v with list.
  line = Parse({"test", "-v", "a.zef", "x", "y"});
  EXPECT_TRUE(line.usageError.empty()) << line.usageError;
  EXPECT_EQ(line.command, Command::kTest);
  EXPECT_TRUE(line.verbose);
  EXPECT_EQ(line.operands, (std::vector<std::string>{"x", "y"}));

  EXPECT_EQ(Parse({"extract", "a.zef", "-x"}).usageError, "option -x needs a pattern");
  // The short -n belongs to extract; create knows only the long --no-overwrite, so the same letter
  // is an unknown option there.
  EXPECT_EQ(Parse({"create", "-n", "a.zef", "b"}).usageError, "unknown option '-n' for create");
  EXPECT_EQ(Parse({"cat", "-v", "a.zef", "b"}).usageError, "unknown option '-v' for cat");
  EXPECT_EQ(Parse({"test"}).usageError, "test: missing archive name");
}

}  // namespace
}  // namespace zef::tool
