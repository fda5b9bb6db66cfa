// zef test: every entry (or the ones named) read and checked against its
// CRC-32, as unzip -t does; a line for each entry that fails, then a summary.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "archive_access.h"
#include "commands.h"
#include "entry_text.h"

namespace zef::tool {

int RunTest(const CommandLine& line) {
  OpenedArchive archive(line.archive, line.namesCharset);
  if (!archive) return 1;
  std::vector<uint64_t> selected;
  std::vector<std::string> unmatched;
  if (!SelectEntries(archive, line.operands, {}, selected, unmatched)) return 1;
  for (const std::string& operand : unmatched) ReportEntry(archive, operand, "no such entry");

  // -v gives unzip -t's whole report.
  if (line.verbose) std::printf("Archive:  %s\n", DisplayName(line.archive).c_str());
  uint64_t failed = 0;
  for (size_t i = 0; i < selected.size(); ++i) {
    const uint64_t index = selected[i];
    zef_entry_info info{};
    int status = zef_entry_info_at(archive.get(), index, &info);
    if (status != ZEF_OK) {
      // The directory is read in order: the entries after it are lost too.
      std::printf("    testing: entry %-16llu   %s (and the %zu selected after it)\n",
                  static_cast<unsigned long long>(index + 1), zef_status_text(status),
                  selected.size() - i - 1);
      failed += selected.size() - i;
      break;
    }
    const std::string name = DisplayName(info.name, info.name_length);
    status = zef_entry_test(archive.get(), index);
    if (status != ZEF_OK) ++failed;
    if (status != ZEF_OK || line.verbose) {
      std::printf("    testing: %-22s   %s\n", name.c_str(),
                  status == ZEF_OK ? "OK" : EntryFailureText(status, info).c_str());
      std::fflush(stdout);
    }
  }
  const std::string shown = DisplayName(line.archive);
  if (selected.empty() && unmatched.empty()) {
    // An archive of no entries (the 22-byte one zip and Python write) is
    // well formed: there is nothing to check, and nothing failed.
    std::printf("No entries to test in %s.\n", shown.c_str());
  } else if (failed == 0 && unmatched.empty()) {
    std::printf("No errors detected in compressed data of %s.\n", shown.c_str());
  } else {
    std::printf("%" PRIu64 " of %zu entries failed in %s", failed, selected.size(), shown.c_str());
    if (!unmatched.empty()) std::printf(", %zu not found", unmatched.size());
    std::printf(".\n");
  }
  return std::fflush(stdout) == 0 && failed == 0 && unmatched.empty() ? 0 : 1;
}

}  // namespace zef::tool
