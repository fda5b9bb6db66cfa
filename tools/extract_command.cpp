// zef extract: the tool walks the selected entries itself and extracts each
// through the entries interface, so that one entry that fails stops only
// itself: each failure is reported with its reason, and a summary ends the
// run.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_access.h"
#include "channels.h"
#include "commands.h"
#include "entry_text.h"
#include "platform/host_process.h"
#include "platform/interruptions.h"
#include "progress.h"
#include "zefarchiver/utilities.h"

namespace zef::tool {
namespace {

// What the callbacks of one extraction need.
struct Run {
  Progress* progress = nullptr;
  size_t filesDone = 0;
  uint64_t bytesBefore = 0;  // of the entries finished
  std::string current;
  bool replaceAll = false;
  bool inputEnded = false;
  // Files kept because nobody could be asked; they fail the run.
  size_t keptUnasked = 0;
};

void OnPiece(void* context, uint64_t done) {
  Run& run = *static_cast<Run*>(context);
  run.progress->Show(run.filesDone, run.bytesBefore + done, run.current);
}

// One whole line of standard input; false at its end.
bool ReadAnswerLine(std::string& answer) {
  answer.clear();
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') answer += static_cast<char>(c);
  return c != EOF || !answer.empty();
}

// --no-overwrite: the question, answered by a whole line (y, n or A; an
// unknown answer asks again). Without an answer left, every existing file
// is kept.
int AskReplace(void* context, const char* path) {
  Run& run = *static_cast<Run*>(context);
  if (run.replaceAll) return 1;
  if (run.inputEnded) return 0;
  run.progress->Interrupt();
  for (;;) {
    std::fprintf(stderr, "The file '%s' exists. Overwrite ? [y]es, [n]o, [A]ll: ",
                 DisplayName(path).c_str());
    std::fflush(stderr);
    std::string answer;
    if (!ReadAnswerLine(answer)) {
      std::fputc('\n', stderr);
      run.inputEnded = true;
      return 0;
    }
    const size_t first = answer.find_first_not_of(" \t\r");
    const char c = first == std::string::npos ? '\0' : answer[first];
    if (c == 'y' || c == 'Y') return 1;
    if (c == 'n' || c == 'N') return 0;
    if (c == 'a' || c == 'A') {
      run.replaceAll = true;
      return 1;
    }
  }
}

// Without a terminal on standard input nobody can answer: the file is kept
// and named, and the run fails, so that a script sees what did not happen.
int KeepUnasked(void* context, const char* path) {
  Run& run = *static_cast<Run*>(context);
  run.progress->Interrupt();
  std::fprintf(stderr,
               "zef: '%s' exists; kept (-o replaces existing files, -n keeps them "
               "without this message)\n",
               DisplayName(path).c_str());
  ++run.keptUnasked;
  return 0;
}

// The counts of a run, and the report of each entry's outcome.
struct Tally {
  const OpenedArchive& archive;
  Progress& progress;
  Run& run;
  const std::string& archiveName;
  size_t extracted = 0, kept = 0, failed = 0;
  uint64_t bytesExtracted = 0;
  size_t handedOn = 0;
  // With threads the progress line moves when an outcome arrives, not
  // before each entry.
  bool showAfter = false;

  // The directory is read in order: no entry after the one at index can be
  // reached either. Said once, and all of them counted.
  void Unreachable(uint64_t index, size_t count) {
    zef_entry_info info;
    const int status = zef_entry_info_at(archive.get(), index, &info);
    progress.Interrupt();
    std::fprintf(stderr, "zef: %s: entry %llu and the %zu selected after it: %s\n",
                 DisplayName(archiveName).c_str(), static_cast<unsigned long long>(index + 1),
                 count - 1, zef_status_text(status));
    failed += count;
  }
};

// An entry's outcome, in entry order whichever thread extracted it.
int OnExtracted(void* context, uint64_t index, int status, int systemError) {
  Tally& tally = *static_cast<Tally*>(context);
  ++tally.handedOn;
  zef_entry_info info{};
  zef_entry_info_at(tally.archive.get(), index, &info);
  const std::string name(info.name, info.name_length);
  if (status == ZEF_OK) {
    ++tally.extracted;
    tally.bytesExtracted += info.size;
  } else if (status == ZEF_KEPT) {
    ++tally.kept;
  } else {
    ++tally.failed;
    tally.progress.Interrupt();
    const std::string detail =
        systemError != 0 ? std::string(" (") + std::strerror(systemError) + ")" : "";
    ReportEntryFailure(tally.archive, name, status, info, detail);
  }
  ++tally.run.filesDone;
  if (status == ZEF_OK || status == ZEF_KEPT) tally.run.bytesBefore += info.size;
  if (tally.showAfter) tally.progress.Show(tally.run.filesDone, tally.run.bytesBefore, name);
  return 0;
}

}  // namespace

int RunExtract(const CommandLine& line) {
  // Interrupted, the extraction leaves no partial file: the file being
  // written has no name where the file system allows it, and is removed
  // here where it has one. A file that had its name stays as it was.
  HandleInterruptions([](int number) {
    zef_remove_unfinished_files();
    // Behind a progress line, on a line of its own.
    std::fprintf(stderr, "%szef: interrupted by %s\n", StandardErrorIsTerminal() ? "\n" : "",
                 InterruptionName(number));
  });
  OpenedArchive archive(line.archive, line.namesCharset);
  if (!archive) return 1;
  if (!line.folder.empty()) {
    // The library's own folder maker: on Windows it takes the name in the
    // ANSI code page, as every other path of the tool.
    errno = 0;
    if (zefMakeDir(line.folder.c_str()) != 1) {
      std::fprintf(stderr, "zef: cannot create folder '%s': %s\n", line.folder.c_str(),
                   std::strerror(errno != 0 ? errno : EIO));
      return 1;
    }
  }
  // Without paths every file lands in the current folder under its last
  // name, so the target folder has to become the current one.
  std::string reason;
  if (line.junkPaths && !line.folder.empty() && !ChangeCurrentFolder(line.folder, reason)) {
    std::fprintf(stderr, "zef: cannot enter folder '%s': %s\n", line.folder.c_str(),
                 reason.c_str());
    return 1;
  }

  std::vector<uint64_t> selected;
  std::vector<std::string> unmatched;
  if (!SelectEntries(archive, line.operands, line.excludes, selected, unmatched)) return 1;
  for (const std::string& operand : unmatched) ReportEntry(archive, operand, "no such entry");

  uint64_t totalBytes = 0;
  for (uint64_t index : selected) {
    zef_entry_info info;
    if (zef_entry_info_at(archive.get(), index, &info) == ZEF_OK) totalBytes += info.size;
  }
  const bool showProgress = !line.quiet && StandardErrorIsTerminal();
  Progress progress(showProgress, selected.size(), totalBytes, StandardErrorColumns());
  BeforeErrorText hook([&progress] { progress.Interrupt(); });
  Run run;
  run.progress = &progress;

  zef_extract_options options{};
  options.folder = line.junkPaths ? nullptr : line.folder.c_str();
  options.junk_paths = line.junkPaths ? 1 : 0;
  // An existing file is replaced only when the user said so: with -o, or by
  // an answer. The question is asked on a terminal, or with --no-overwrite.
  options.existing = line.keepExisting      ? ZEF_EXISTING_KEEP
                     : line.replaceExisting ? ZEF_EXISTING_REPLACE
                                            : ZEF_EXISTING_ASK;
  options.ask = !line.overwrite || StandardInputIsTerminal() ? AskReplace : KeepUnasked;
  // Without a progress line no piece is told: on several threads each
  // call is one more lock.
  options.progress = showProgress ? OnPiece : nullptr;
  options.context = &run;

  Tally tally{archive, progress, run, line.archive};
  tally.failed = unmatched.size();
  // Every entry's record is read before anything is written: the entries
  // before the first that cannot be read are extracted, and that one and
  // those after it are not (see Tally::Unreachable).
  size_t reachable = 0;
  while (reachable < selected.size()) {
    zef_entry_info info;
    if (zef_entry_info_at(archive.get(), selected[reachable], &info) != ZEF_OK) break;
    ++reachable;
  }
  // The threads read the archive already open, whose directory they share
  // (its path may no longer name it: without paths the current folder was
  // changed to the target).
  if (line.threads != 1 && reachable > 1) {
    tally.showAfter = true;
    zef_extract_open_entries(archive.get(), selected.data(), reachable, &options, line.threads,
                             OnExtracted, &tally, nullptr);
  }
  // What was not handed on (no second handle on the archive, memory ran
  // out) is done here, entry by entry, as without threads.
  for (size_t i = tally.handedOn; i < reachable; ++i) {
    const uint64_t index = selected[i];
    zef_entry_info info{};
    zef_entry_info_at(archive.get(), index, &info);
    const std::string name(info.name, info.name_length);
    run.current = name;
    progress.Show(run.filesDone, run.bytesBefore, name);
    int systemError = 0;
    const int status = zef_entry_extract(archive.get(), index, &options, &systemError);
    OnExtracted(&tally, index, status, systemError);
  }
  if (reachable < selected.size())
    tally.Unreachable(selected[reachable], selected.size() - reachable);
  const size_t extracted = tally.extracted, kept = tally.kept, failed = tally.failed;
  const uint64_t bytesExtracted = tally.bytesExtracted;
  progress.Show(run.filesDone, run.bytesBefore, "", true);
  progress.Interrupt();

  if (!line.quiet) {
    std::printf("%s: %zu %s extracted (%s)", DisplayName(line.archive).c_str(), extracted,
                extracted == 1 ? "entry" : "entries", FormatBytes(bytesExtracted).c_str());
    if (kept != 0) std::printf(", %zu existing kept", kept);
    if (failed != 0) std::printf(", %zu failed", failed);
    std::printf("\n");
  }
  return std::fflush(stdout) == 0 && failed == 0 && run.keptUnasked == 0 ? 0 : 1;
}

}  // namespace zef::tool
