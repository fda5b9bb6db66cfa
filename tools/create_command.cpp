// zef create: walks the paths, then hands the sources to the writer in
// batches so that progress can be shown between them.
#include <cstdio>
#include <map>
#include <memory>

#include "channels.h"
#include "commands.h"
#include "entry_selection.h"
#include "platform/host_process.h"
#include "platform/interruptions.h"
#include "platform/source_walk.h"
#include "platform/working_file.h"
#include "progress.h"
#include "source_tree.h"
#include "zefarchiver/zefarchiver.h"

namespace zef::tool {
namespace {

constexpr size_t kBatchEntries = 64;
constexpr uint64_t kBatchBytes = 8u << 20;

// The file the writer creates for a name: at most 255 bytes of it, with
// ".zef" added when it has no '.' at all.
std::string ResolvedArchiveName(const std::string& name) {
  std::string resolved = name.substr(0, 255);
  if (resolved.find('.') == std::string::npos) resolved += ".zef";
  return resolved;
}

// A build must not read the archive it is writing.
void LeaveOutFile(SourceList& sources, const std::string& path) {
  SourceStatus info;
  std::string reason;
  if (!GetSourceStatus(path, info, reason)) return;
  sources.RemoveIf([&info](const SourceList::value_type& item) {
    const Source& source = item.second;
    return !source.isDirectory && source.device == info.device && source.inode == info.inode;
  });
}

// -x: folders match with and without their final '/'.
void LeaveOutExcluded(SourceList& sources, const std::vector<std::string>& patterns) {
  sources.RemoveIf([&patterns](const SourceList::value_type& item) {
    const std::string& entryName = EntryNameOf(item);
    const bool slash = item.second.isDirectory && (entryName.empty() || entryName.back() != '/');
    const std::string name = slash ? entryName + "/" : entryName;
    bool excluded = false;
    for (const std::string& pattern : patterns) excluded = excluded || Excluded(pattern, name);
    return excluded;
  });
}

// What -x leaves out was not wanted: a source that could not have been
// stored and is excluded anyway is no source left out. Its kind is not
// known here, so a folder's form of the name is tried too.
void ForgetExcluded(LeftOutSources& leftOut, const std::vector<std::string>& patterns) {
  leftOut.RemoveIf([&patterns](const LeftOutSource& source) {
    const std::string name = EntryNameForPath(source.path);
    for (const std::string& pattern : patterns) {
      if (Excluded(pattern, name) || Excluded(pattern, name + "/")) return true;
    }
    return false;
  });
}

// The next run of sources from it on, small enough to keep the progress
// display moving; it ends up behind the run.
ZEFEntryMap NextBatch(SourceList::const_iterator& it, SourceList::const_iterator end,
                      uint64_t& batchBytes) {
  ZEFEntryMap batch;
  batchBytes = 0;
  for (; it != end && batch.size() < kBatchEntries && batchBytes < kBatchBytes; ++it) {
    ZEFEntry entry;
    entry.param.flag = 0;
    entry.archiveName = EntryNameOf(*it);
    batch.emplace(it->first, entry);
    batchBytes += it->second.size;
  }
  return batch;
}

// The progress inside a batch, from the writer's piece hook: the sources
// come in the batch's order, so a new path means the last one is done.
struct BatchProgress {
  Progress* progress = nullptr;
  const size_t* filesBefore = nullptr;  // of the batches done
  const uint64_t* bytesBefore = nullptr;
  const ZEFEntryMap* batch = nullptr;
  std::string path;  // the source being read
  size_t filesDone = 0;
  uint64_t bytesDone = 0;  // of the sources of this batch done
  uint64_t bytesOfPath = 0;
  std::map<std::string, uint64_t> bytesRead;  // of each source of the batch read from

  void Start(const ZEFEntryMap& entries) {
    batch = &entries;
    path.clear();
    filesDone = 0;
    bytesDone = 0;
    bytesOfPath = 0;
    bytesRead.clear();
  }
};

void OnSourcePiece(void* context, const char* sourcePath, uint64_t bytesRead) {
  BatchProgress& state = *static_cast<BatchProgress*>(context);
  if (state.path != sourcePath) {
    if (!state.path.empty()) {
      ++state.filesDone;
      state.bytesDone += state.bytesOfPath;
    }
    state.path = sourcePath;
  }
  state.bytesOfPath = bytesRead;
  state.bytesRead[state.path] = bytesRead;
  const auto entry =
      state.batch != nullptr ? state.batch->find(state.path) : ZEFEntryMap::const_iterator();
  const std::string name = state.batch != nullptr && entry != state.batch->end()
                               ? entry->second.archiveName
                               : state.path;
  state.progress->Show(*state.filesBefore + state.filesDone,
                       *state.bytesBefore + state.bytesDone + bytesRead, name);
}

// Whether the source at path is still there, as the build would look at
// it: the link itself when links are stored.
bool StillThere(const std::string& path, bool storeLinks) {
  SourceStatus status;
  std::string reason;
  return (storeLinks && GetLinkStatus(path, status)) || GetSourceStatus(path, status, reason);
}

// After a batch, the sources of it that were not stored as the walk found
// them. One that went away before it was read is skipped by the writer
// without a word: it is left out (added to leftOut, named now). A file
// whose size was not what the walk found when the build read it (it grew
// or shrank while it was read) holds bytes of no one version of it: its
// entry agrees with its CRC, but the user must know. False when one of
// the sources from first to last is such a file.
bool SourcesReadWhole(SourceList::const_iterator first, SourceList::const_iterator last,
                      const BatchProgress& inBatch, bool storeLinks, Progress& progress,
                      LeftOutSources& leftOut) {
  bool whole = true;
  for (auto it = first; it != last; ++it) {
    const Source& source = it->second;
    const auto read = inBatch.bytesRead.find(it->first);
    const uint64_t bytesRead = read == inBatch.bytesRead.end() ? 0 : read->second;
    const bool readAsFound = source.isDirectory || source.isLink || bytesRead == source.size;
    // Only what was not read at all can have been skipped.
    if (readAsFound && bytesRead != 0) continue;
    if (bytesRead == 0 && !StillThere(it->first, storeLinks)) {
      leftOut.Add(it->first, "it went away before it was read");
      progress.Interrupt();
      std::fprintf(stderr, "zef: %s\n", LeftOutLine(leftOut.items().back()).c_str());
      continue;
    }
    if (readAsFound) continue;
    progress.Interrupt();
    std::fprintf(stderr, "zef: '%s' changed while it was read\n", it->first.c_str());
    whole = false;
  }
  return whole;
}

}  // namespace

int RunCreate(const CommandLine& line) {
  const std::string archiveFile = ResolvedArchiveName(line.archive);
  // A build killed outright (SIGKILL, a power cut) leaves its working file:
  // gone before the walk, which would take it for a source.
  for (const std::string& stale : RemoveStaleWorkingFiles(archiveFile)) {
    std::fprintf(stderr, "zef: removed '%s', left by a build that did not finish\n", stale.c_str());
  }

  SourceList sources;
  WalkReport walk;
  const bool allFound = CollectSources(line.operands, sources, walk, line.storeLinks);
  for (const std::string& error : walk.errors) std::fprintf(stderr, "zef: %s\n", error.c_str());
  ForgetExcluded(walk.leftOut, line.excludes);
  for (const LeftOutSource& source : walk.leftOut.items()) {
    std::fprintf(stderr, "zef: %s\n", LeftOutLine(source).c_str());
  }
  if (!allFound) return 1;
  if (line.strict && !walk.leftOut.empty()) {
    std::fprintf(stderr, "zef: %s\n", StrictRefusal(walk.leftOut.size()).c_str());
    return 1;
  }
  // Said once, as zip says it: extraction would refuse such names.
  if (walk.parentsStripped) std::fprintf(stderr, "zef: leading '../' removed from entry names\n");
  LeaveOutExcluded(sources, line.excludes);

  // Interrupted, the build leaves nothing: the working file has no name
  // where the file system allows it, and is removed here where it has one.
  // The archive that was there stays as it was.
  HandleInterruptions([archiveFile](int number) {
    RemoveFilesBeside(archiveFile, WorkingFileNamePrefix(CurrentProcessId()));
    // Behind a progress line, on a line of its own.
    std::fprintf(stderr, "%szef: interrupted by %s; '%s' is as it was\n",
                 StandardErrorIsTerminal() ? "\n" : "", InterruptionName(number),
                 archiveFile.c_str());
  });

  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  writer->SetOverwrite(line.overwrite);
  writer->SetCompressionLevel(line.level);
  writer->SetStoreLinks(line.storeLinks);
  // Times that mean the same in every time zone.
  writer->SetStoreUtcTimes(true);
  if (writer->Open(line.archive.c_str()) != 0) return 1;
  LeaveOutFile(sources, archiveFile);
  if (sources.empty()) {
    // As zip does: an archive without entries is one the reader refuses.
    writer.reset();
    std::fprintf(stderr, "zef: nothing to add\n");
    return 1;
  }

  uint64_t totalBytes = 0;
  for (const auto& item : sources) totalBytes += item.second.size;
  Progress progress(!line.quiet && StandardErrorIsTerminal(), sources.size(), totalBytes,
                    StandardErrorColumns());
  BeforeErrorText hook([&progress] { progress.Interrupt(); });

  ZEFSourceContext context;
  size_t filesDone = 0;
  uint64_t bytesDone = 0;
  BatchProgress inBatch;
  inBatch.progress = &progress;
  inBatch.filesBefore = &filesDone;
  inBatch.bytesBefore = &bytesDone;
  writer->SetPieceHook(OnSourcePiece, &inBatch);
  progress.Show(filesDone, bytesDone, sources.empty() ? "" : EntryNameOf(*sources.begin()), true);
  // One batch at a time, each source dropped once it is in: the list of a
  // big build would otherwise stay whole beside the writer's directory.
  SourceList::const_iterator next = sources.begin();
  bool allWhole = true;
  while (next != sources.end()) {
    const SourceList::const_iterator first = next;
    uint64_t batchBytes = 0;
    const ZEFEntryMap batch = NextBatch(next, sources.end(), batchBytes);
    const bool last = next == sources.end();
    inBatch.Start(batch);
    if (writer->AddFiles(batch, context, last) != 0) {
      // The writer abandons an archive it has not finished: no partial
      // archive is left, and one that was there before stays as it was.
      writer.reset();
      return 1;
    }
    if (!SourcesReadWhole(first, next, inBatch, line.storeLinks, progress, walk.leftOut))
      allWhole = false;
    filesDone += batch.size();
    bytesDone += batchBytes;
    next = sources.erase(first, next);
    progress.Show(filesDone, bytesDone, next == sources.end() ? "" : EntryNameOf(*next), true);
  }
  // A build never ends well with a source left out.
  if (!walk.leftOut.empty()) {
    progress.Interrupt();
    std::fprintf(stderr, "zef: %s\n", LeftOutSummary(walk.leftOut.size()).c_str());
  }
  return walk.leftOut.empty() && allWhole ? 0 : 1;
}

}  // namespace zef::tool
