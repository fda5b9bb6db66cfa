/*
 * Runs the built tool through the shell and turns what it leaves behind into values a test can
 * compare. RunZef passes input, output and errors through dot files in the test's folder, Tree
 * reads a folder into a map, and ListedNames cuts the names out of the rows ListingRows picks.
 */
#include "tools/zef_run.h"

#include <filesystem>
#include <sstream>

namespace zef::test {

ZefRun RunZef(const TempDir& dir, const std::string& args, const std::string& input,
              const std::string& environment) {
  // The dot files stay in dir after the run, so a Tree of dir itself would show them.
  WriteFile(dir / ".zef-in", input);
  // In a subshell, so that its redirections are the last word.
  const std::string command = "(cd " + ShellQuote(dir.path()) + " && " + environment + " " +
                              ShellQuote(ZEF_TOOL_PATH) + " " + args +
                              " <.zef-in >.zef-out 2>.zef-err)";
  ZefRun run;
  run.exitCode = RunCommand(command).exitCode;
  run.out = ReadFile(dir / ".zef-out");
  run.err = ReadFile(dir / ".zef-err");
  return run;
}

std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(item.path(), root).string();
    tree[name] = item.is_directory() ? "d" : "f" + ReadFile(item.path().string());
  }
  return tree;
}

std::vector<std::string> ListingRows(const std::string& listing) {
  std::vector<std::string> rows;
  std::istringstream lines(listing);
  std::string line;
  int dashes = 0;
  while (std::getline(lines, line)) {
    if (line.compare(0, 8, "--------") == 0) {
      ++dashes;
    } else if (dashes == 1) {
      rows.push_back(line);
    }
  }
  return rows;
}

std::vector<std::string> ListedNames(const std::string& listing) {
  std::vector<std::string> names;
  // Length, date, time and their gaps take 9 + 2 + 10 + 1 + 5 + 3 = 30 columns; substr throws on a
  // shorter row.
  for (const std::string& row : ListingRows(listing)) names.push_back(row.substr(30));
  return names;
}

}  // namespace zef::test
