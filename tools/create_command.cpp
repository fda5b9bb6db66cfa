// zef create: walks the paths, then hands each source to the C writer,
// showing progress from its progress callback.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "channels.h"
#include "commands.h"
#include "entry_selection.h"
#include "platform/code_page.h"
#include "platform/host_process.h"
#include "platform/interruptions.h"
#include "platform/source_walk.h"
#include "platform/working_file.h"
#include "progress.h"
#include "source_tree.h"
#include "zefarchiver/writer_c.h"

namespace zef::tool {
namespace {

// True when name is a descriptor of the process (/dev/stdout, /dev/fd/3,
// /proc/self/fd/1), or a device or a pipe that is there (/dev/null, a
// FIFO): it takes the archive as a stream, whatever is behind it.
bool IsDeviceOrPipe(const std::string& name) {
  static const char* const kDescriptorFolders[] = {"/dev/fd/", "/proc/self/fd/"};
  if (name == "/dev/stdout" || name == "/dev/stderr") return true;
  for (const char* folder : kDescriptorFolders) {
    if (name.compare(0, std::strlen(folder), folder) == 0) return true;
  }
  SourceStatus status;
  std::string reason;
  return GetSourceStatus(name, status, reason) && !status.isRegular && !status.isFolder;
}

// The file the writer creates for a name: at most 255 bytes of it, with
// ".zef" added when it has no '.' at all; a device or a pipe keeps its
// name.
std::string ResolvedArchiveName(const std::string& name) {
  if (IsDeviceOrPipe(name)) return name;
  std::string resolved = name.substr(0, 255);
  if (resolved.find('.') == std::string::npos) resolved += ".zef";
  return resolved;
}

// The file behind standard output, as a path the walk's status call takes:
// an archive sent there must not be read as a source either.
std::string StandardOutputPath() {
#ifdef _WIN32
  return "";
#else
  return "/dev/stdout";
#endif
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

// The name the archive has in the messages of a build to standard output.
constexpr char kStandardOutputName[] = "-";

// The entry name as stored: '/' between components, also where a path on
// Windows had '\' (never the trail byte of a double-byte character).
std::string StoredName(const std::string& name) {
  std::string stored = name;
  const int codePage = CurrentCodePage();
  for (size_t i = 0; i < stored.size(); ++i) {
    if (IsLeadByteInCodePage(codePage, static_cast<unsigned char>(stored[i]))) {
      ++i;
    } else if (stored[i] == '\\') {
      stored[i] = '/';
    }
  }
  return stored;
}

// Why the writer refused an entry name: a ".." component (leading ones
// are gone already), or a length no archive holds.
std::string NameRefusal(const std::string& name) {
  const std::string framed = "/" + name + "/";
  return framed.find("/../") != std::string::npos
             ? "a name with a '..' component cannot be stored in an archive"
             : "the name is too long for an archive";
}

// The build's progress, from the writer's progress callback: the bytes of
// the entry being written, on top of the sources done.
struct BuildProgress {
  Progress* progress = nullptr;
  size_t filesDone = 0;
  uint64_t bytesDone = 0;  // of the sources done
  uint64_t bytesOfEntry = 0;

  static void OnPiece(void* context, const char* name, uint64_t bytes) {
    BuildProgress& state = *static_cast<BuildProgress*>(context);
    state.bytesOfEntry = bytes;
    state.progress->Show(state.filesDone, state.bytesDone + bytes, name);
  }
};

// Standard output, a device or a pipe as the archive: written in order as
// the writer hands it out, never going back. The first failure is kept
// for the message.
struct OutputStream {
  std::FILE* file = nullptr;
  int error = 0;

  ~OutputStream() {
    if (file != nullptr && file != stdout) std::fclose(file);
  }

  static int Write(void* context, const void* data, size_t size) {
    OutputStream& stream = *static_cast<OutputStream*>(context);
    errno = 0;
    if (std::fwrite(data, 1, size, stream.file) == size) return 0;
    stream.error = errno != 0 ? errno : EIO;
    return 1;
  }

  // Whatever stdio holds goes out; false when it could not.
  bool Finish() {
    errno = 0;
    if (std::fflush(file) == 0 && !std::ferror(file)) return true;
    if (error == 0) error = errno != 0 ? errno : EIO;
    return false;
  }
};

// The receiver of a stream that failed holds part of an archive.
void SayStreamIsIncomplete(Progress& progress, const std::string& archive) {
  progress.Interrupt();
  if (archive == kStandardOutputName) {
    std::fprintf(stderr, "zef: the archive written to standard output is incomplete\n");
  } else {
    std::fprintf(stderr, "zef: the archive written to '%s' is incomplete\n", archive.c_str());
  }
}

void PrintSystemError(int error) {
  if (error != 0) std::fprintf(stderr, "zef: System error text: '%s'\n", std::strerror(error));
}

// A failure of a stream: its name and the system's reason.
void SayArchiveWriteFailed(const std::string& archive, int error) {
  std::fprintf(stderr, "zef: Error in writing '%s'\n", archive.c_str());
  PrintSystemError(error);
}
}  // namespace

int RunCreate(const CommandLine& line) {
  const bool toStandardOutput = line.archive == kStandardOutputName;
  const std::string archiveFile =
      toStandardOutput ? line.archive : ResolvedArchiveName(line.archive);
  // A build killed outright (SIGKILL, a power cut) leaves its working file:
  // gone before the walk, which would take it for a source.
  const bool toStream = toStandardOutput || IsDeviceOrPipe(archiveFile);
  // As zip refuses it: an archive is no text for a terminal.
  if (toStandardOutput && StandardOutputIsTerminal()) {
    std::fprintf(stderr,
                 "zef: the archive would go to a terminal; send standard output to a file or a "
                 "pipe\n");
    return 1;
  }
  if (!toStream) {
    for (const std::string& stale : RemoveStaleWorkingFiles(archiveFile)) {
      std::fprintf(stderr, "zef: removed '%s', left by a build that did not finish\n",
                   stale.c_str());
    }
  }

  SourceList sources;
  WalkReport walk;
  const bool allFound = CollectSources(line.operands, sources, walk, line.storeLinks, line.threads);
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
  // The archive that was there stays as it was. A stream has gone out
  // in part.
  // Whether there is an archive to keep, for the words of an interruption.
  SourceStatus before;
  std::string beforeReason;
  const bool archiveWasThere = GetSourceStatus(archiveFile, before, beforeReason);
  HandleInterruptions([archiveFile, toStandardOutput, toStream, archiveWasThere](int number) {
    const char* lineStart = StandardErrorIsTerminal() ? "\n" : "";
    if (toStandardOutput) {
      std::fprintf(stderr,
                   "%szef: interrupted by %s; the archive written to standard output is "
                   "incomplete\n",
                   lineStart, InterruptionName(number));
      return;
    }
    if (toStream) {
      std::fprintf(stderr, "%szef: interrupted by %s; the archive written to '%s' is incomplete\n",
                   lineStart, InterruptionName(number), archiveFile.c_str());
      return;
    }
    RemoveFilesBeside(archiveFile, WorkingFileNamePrefix(CurrentProcessId()));
    // Behind a progress line, on a line of its own.
    std::fprintf(stderr,
                 archiveWasThere ? "%szef: interrupted by %s; '%s' is as it was\n"
                                 : "%szef: interrupted by %s; '%s' was not made\n",
                 lineStart, InterruptionName(number), archiveFile.c_str());
  });

  BuildProgress state;
  int systemError = 0;
  zef_writer_options options;
  zef_writer_options_init(&options);
  options.level = line.level;
  // 0, the default, is one thread per core; the archive is the same for any.
  options.threads = line.threads;
  options.store_links = line.storeLinks ? 1 : 0;
  options.keep_existing = line.overwrite ? 0 : 1;
  // Times that mean the same in every time zone.
  options.utc_times = 1;
  options.rewrite_in_place = 1;
  options.progress = BuildProgress::OnPiece;
  options.context = &state;
  options.system_error = &systemError;
  // An archive with a name has its failures told by the writer, in the
  // catalog's words and the user's language; the tool tells a stream's.
  const bool told = !toStream;
  options.report_messages = told ? 1 : 0;
  OutputStream out;
  zef_writer* opened = nullptr;
  int status = ZEF_OK;
  // A receiver that goes away is a write that fails (said as such), not
  // a silent end.
  if (toStream) LetWritesToClosedPipesFail();
  if (toStandardOutput) {
    SetStandardOutputBinary();
    out.file = stdout;
    status = zef_writer_open_stream(OutputStream::Write, &out, &options, &opened);
  } else if (toStream) {
    // Nothing to replace, no name to give at the end: it takes the archive
    // as it is made.
    out.file = std::fopen(archiveFile.c_str(), "wb");
    status = out.file == nullptr
                 ? ZEF_ERR_WRITE
                 : zef_writer_open_stream(OutputStream::Write, &out, &options, &opened);
  } else {
    status = zef_writer_open(archiveFile.c_str(), &options, &opened, &systemError);
  }
  if (status != ZEF_OK) {
    if (!told) std::fprintf(stderr, "zef: Error opening '%s'\n", archiveFile.c_str());
    return 1;
  }
  // Whatever way the build ends, nothing of an unfinished archive stays.
  std::unique_ptr<zef_writer, void (*)(zef_writer*)> writer(opened, zef_writer_abort);

  LeaveOutFile(sources, toStandardOutput ? StandardOutputPath() : archiveFile);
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
  state.progress = &progress;
  BeforeErrorText hook([&progress] { progress.Interrupt(); });
  // A failed build says what failed; to a stream, also that the receiver
  // holds part of an archive. An archive that could not be written is
  // closed, which tells that it cannot be; any other is let go.
  const auto fail = [&](bool close = false) {
    if (close) {
      zef_writer_close(writer.release());
    } else {
      writer.reset();
    }
    if (toStream) {
      out.Finish();
      SayStreamIsIncomplete(progress, archiveFile);
    }
    return 1;
  };

  progress.Show(0, 0, EntryNameOf(*sources.begin()), true);
  bool allWhole = true;
  // Each source is dropped once it is in: the list of a big build would
  // otherwise stay whole beside the writer's directory.
  while (!sources.empty()) {
    const auto& [path, source] = *sources.begin();
    const std::string name = StoredName(EntryNameOf(*sources.begin()));
    state.bytesOfEntry = 0;
    status = zef_writer_add_file(writer.get(), path.c_str(), name.c_str(), nullptr);
    const bool aFile = !source.isDirectory && !source.isLink;
    if (status == ZEF_ERR_NO_FILE) {
      walk.leftOut.Add(path, "it went away before it was read");
      progress.Interrupt();
      std::fprintf(stderr, "zef: %s\n", LeftOutLine(walk.leftOut.items().back()).c_str());
    } else if (status == ZEF_ERR_SOURCE_KIND || status == ZEF_ERR_NAME) {
      // Reading a pipe or a device could block or never end; a name that
      // climbs with ".." inside would be refused by every extraction.
      walk.leftOut.Add(path,
                       status == ZEF_ERR_NAME ? NameRefusal(name) : "not a regular file or folder");
      progress.Interrupt();
      std::fprintf(stderr, "zef: %s\n", LeftOutLine(walk.leftOut.items().back()).c_str());
    } else if (status == ZEF_ERR_SOURCE_CHANGED ||
               (status == ZEF_OK && aFile && state.bytesOfEntry != source.size)) {
      // The entry agrees with its CRC, but holds no one version of the
      // file: the user must know.
      progress.Interrupt();
      std::fprintf(stderr, "zef: '%s' changed while it was read\n", path.c_str());
      allWhole = false;
    } else if (status == ZEF_ERR_CANNOT_OPEN) {
      if (!told) {
        progress.Interrupt();
        std::fprintf(stderr, "zef: Error opening file '%s' for reading.\n", path.c_str());
        PrintSystemError(systemError);
      }
      return fail();
    } else if (status == ZEF_ERR_READ) {
      if (!told) {
        progress.Interrupt();
        std::fprintf(stderr, "zef: Error reading file '%s'\n", path.c_str());
      }
      return fail();
    } else if (status == ZEF_ERR_WRITE || status == ZEF_ERR_STOPPED) {
      if (!told) {
        progress.Interrupt();
        SayArchiveWriteFailed(archiveFile, out.error);
      }
      return fail(told);
    } else if (status == ZEF_ERR_NO_MEMORY) {
      if (!told) {
        progress.Interrupt();
        std::fprintf(stderr, "zef: Error allocating memory\n");
      }
      return fail();
    } else if (status != ZEF_OK) {
      progress.Interrupt();
      std::fprintf(stderr, "zef: Error in opening '%s' in zipfile\n", path.c_str());
      return fail();
    }
    ++state.filesDone;
    state.bytesDone += source.size;
    sources.erase(sources.begin(), sources.begin() + 1);
    progress.Show(state.filesDone, state.bytesDone,
                  sources.empty() ? "" : EntryNameOf(*sources.begin()));
  }
  progress.Show(state.filesDone, state.bytesDone, "", true);

  status = zef_writer_close(writer.release());
  if (status == ZEF_OK && toStream && !out.Finish()) status = ZEF_ERR_WRITE;
  if (status != ZEF_OK) {
    if (!told) {
      progress.Interrupt();
      std::fprintf(stderr, "zef: Error in closing '%s'\n", archiveFile.c_str());
      PrintSystemError(out.error);
      SayStreamIsIncomplete(progress, archiveFile);
    }
    return 1;
  }
  // A build never ends well with a source left out.
  if (!walk.leftOut.empty()) {
    progress.Interrupt();
    std::fprintf(stderr, "zef: %s\n", LeftOutSummary(walk.leftOut.size()).c_str());
  }
  return walk.leftOut.empty() && allWhole ? 0 : 1;
}

}  // namespace zef::tool
