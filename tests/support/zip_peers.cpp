/*
 * Runs other ZIP programs on an archive through the shell and gathers a report from each that
 * fails. Exit code 0 is the sole sign of acceptance, so a program that is not installed also
 * yields a complaint; MissingPeerCheckers lets a caller find that out first.
 */
#include "support/zip_peers.h"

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
    // Searching from position 0 matches the start of the command, not an archive name containing
    // "7z ".
    if (!with7z && check.rfind("7z ", 0) == 0) continue;
    const CommandResult result = RunCommand(check);
    if (result.exitCode != 0) complaints += check + ":\n" + result.output + "\n";
  }
  return complaints;
}

}  // namespace zef::test
