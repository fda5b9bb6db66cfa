#include "tools/zef_run.h"

#include <filesystem>

namespace zef::test {

ZefRun RunZef(const TempDir& dir, const std::string& args, const std::string& input,
              const std::string& environment) {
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
  size_t start = 0;
  int line = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    if (line++ >= 2) rows.push_back(listing.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

std::vector<std::string> ListedNames(const std::string& listing) {
  std::vector<std::string> names;
  for (const std::string& row : ListingRows(listing)) {
    size_t pos = row.find("%%");
    for (int field = 0; field < 3 && pos != std::string::npos; ++field) {
      pos = row.find_first_not_of(' ', row.find(' ', pos));
    }
    pos = row.find("  ", pos);
    names.push_back(pos == std::string::npos ? row : row.substr(pos + 2));
  }
  return names;
}

}  // namespace zef::test
