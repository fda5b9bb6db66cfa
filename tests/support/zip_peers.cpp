/*
 * Has other ZIP programs judge the archives that tests write. On Linux CheckWithPeers runs them at
 * once through PeerComplaints and hands expected names to a Python script; on Windows it only
 * copies the archive, with its names beside it, into a folder. An empty answer means no complaint.
 */
#include "support/zip_peers.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>

#include "support/test_support.h"

namespace zef::test {

std::string MissingPeerCheckers() {
  std::string missing;
  for (const char* program : {"unzip", "python3", "bsdtar", "7z"}) {
    if (!HaveProgram(program)) missing += std::string(missing.empty() ? "" : " ") + program;
  }
  return missing;
}

std::string PeerComplaints(const std::string& archive, bool with7z) {
  const std::string quoted = ShellQuote(archive);
  // testzip gives None for a good archive, so sys.exit gets False and the code is 0; a text makes
  // Python print it and exit with 1.
  const std::string checks[] = {
      "unzip -tqq " + quoted,
      "python3 -c 'import sys, zipfile; bad = zipfile.ZipFile(sys.argv[1]).testzip(); "
      "sys.exit(bad is not None and \"bad entry: \" + bad)' " +
          quoted,
      "bsdtar -tf " + quoted + " > /dev/null",
      "7z t -bd " + quoted,
  };
  std::string complaints;
  for (const std::string& check : checks) {
    // rfind from position 0 matches only at the start, so a "7z " inside the archive's path does
    // not count.
    if (!with7z && check.rfind("7z ", 0) == 0) continue;
    const CommandResult result = RunCommand(check);
    // A command that did not exit normally has -1 and counts as a complaint; the remaining checks
    // still run.
    if (result.exitCode != 0) complaints += check + ":\n" + result.output + "\n";
  }
  return complaints;
}

namespace {

// The names as one UTF-8 text, a line each, behind the code page.
std::string NamesText(const std::string& codePage, const std::vector<std::string>& names) {
  std::string text = codePage + "\n";
  for (const std::string& name : names) text += name + "\n";
  return text;
}

}  // namespace

#ifdef _WIN32
std::string CheckWithPeers(const std::string& archive, const std::vector<std::string>& names) {
  static unsigned counter = 0;
  // Process id and counter keep archives of the same file name apart.
  const std::string kept = std::string(ZEF_KEPT_ARCHIVES) + "/" +
                           std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) +
                           "-" + std::filesystem::path(archive).filename().string();
  std::error_code failed;
  std::filesystem::copy_file(archive, kept, std::filesystem::copy_options::overwrite_existing,
                             failed);
  if (failed) return "cannot keep " + archive + " as " + kept + ": " + failed.message();
  if (!names.empty()) WriteFile(kept + ".names", NamesText("cp" + std::to_string(GetACP()), names));
  return "";
}
#else
// Names without the flag are the bytes Linux has: UTF-8 by convention.
std::string CheckWithPeers(const std::string& archive, const std::vector<std::string>& names) {
  std::string complaints = PeerComplaints(archive, false);
  // Without names only the programs' verdict counts, and no names file is written.
  if (names.empty()) return complaints;
  WriteFile(archive + ".names", NamesText("utf-8", names));
  const CommandResult found = RunCommand(
      "python3 " + ShellQuote(std::string(ZEF_SOURCE_TREE) + "/tests/support/kept_names.py") + " " +
      ShellQuote(archive) + " " + ShellQuote(archive + ".names"));
  if (found.exitCode != 0) complaints += found.output;
  return complaints;
}
#endif

}  // namespace zef::test
