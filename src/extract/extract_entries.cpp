#include "extract/extract_entries.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "extract/entries_archive.h"
#include "reporting/channel_capture.h"

namespace zef {
namespace {

// The pending files' names are remembered in 16 slots for an interruption;
// more threads than that could write files nobody would remove.
constexpr unsigned kMostThreads = 16;

struct ArchiveCloser {
  void operator()(zef_archive* archive) const { zef_close(archive); }
};
using OpenArchive = std::unique_ptr<zef_archive, ArchiveCloser>;

// Folders are made first, files shared out, and the rest (links, which may
// point at files, and entries whose paths meet) made last in their order.
enum class Role { kFolder, kFile, kLast };

// One entry's outcome, kept until it is handed on in entry order.
struct Outcome {
  bool done = false;
  int status = ZEF_OK;
  int systemError = 0;
  std::vector<ChannelPiece> messages;
};

// Where the entries write, as hashes of their paths: components compared
// without regard to ASCII case (some file systems do so), "." and empty
// ones left out, so that "a/./b" and "a//b" are "a/b". Strings of the
// paths and sets of them took megabytes on a large archive; two paths that
// only share a hash are taken to meet, which costs them their thread,
// never their outcome.
class EntryPaths {
 public:
  explicit EntryPaths(size_t entries) {
    path_.reserve(entries);
    folder_.reserve(entries);
    aboveEnd_.reserve(entries);
  }

  void Add(const char* fileName, bool junk) {
    uint64_t hash = kStart;
    bool empty = true;
    const char* component = fileName;
    for (const char* c = fileName;; ++c) {
      if (*c != '\0' && *c != '/' && *c != '\\') continue;
      const size_t length = static_cast<size_t>(c - component);
      if (length != 0 && !(length == 1 && *component == '.')) {
        if (junk) {
          hash = kStart;
          empty = true;
        }
        if (!empty) {
          above_.push_back(hash);
          hash = Mixed(hash, '/');
        }
        for (size_t i = 0; i < length; ++i) {
          const char letter = component[i];
          hash = Mixed(hash, letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
        }
        empty = false;
      }
      if (*c == '\0') break;
      component = c + 1;
    }
    const size_t start = aboveEnd_.empty() ? 0 : aboveEnd_.back();
    folder_.push_back(above_.size() > start ? above_.back() : kStart);
    path_.push_back(hash);
    aboveEnd_.push_back(above_.size());
  }

  // The folder an entry is in, as a hash.
  uint64_t FolderOf(size_t entry) const { return folder_[entry]; }

  // Entries that would meet on disk go last, in their order, on one
  // thread: two of the same path, a path below an entry that is not a
  // folder, and that entry. Their order decides the outcome, which one
  // thread keeps.
  void PutMeetingLast(std::vector<Role>& roles) {
    std::vector<uint64_t> paths = path_;
    std::sort(paths.begin(), paths.end());
    std::vector<uint64_t> notFolders;
    for (size_t i = 0; i < path_.size(); ++i) {
      if (roles[i] != Role::kFolder) notFolders.push_back(path_[i]);
    }
    std::sort(notFolders.begin(), notFolders.end());
    for (size_t i = 0; i < path_.size(); ++i) {
      const auto same = std::equal_range(paths.begin(), paths.end(), path_[i]);
      bool meets = same.second - same.first > 1;
      for (size_t a = i == 0 ? 0 : aboveEnd_[i - 1]; a < aboveEnd_[i]; ++a)
        meets = meets || std::binary_search(notFolders.begin(), notFolders.end(), above_[a]);
      if (meets) roles[i] = Role::kLast;
    }
    // The folders with something under them.
    std::sort(above_.begin(), above_.end());
    above_.erase(std::unique(above_.begin(), above_.end()), above_.end());
    for (size_t i = 0; i < path_.size(); ++i) {
      if (roles[i] != Role::kFolder && std::binary_search(above_.begin(), above_.end(), path_[i]))
        roles[i] = Role::kLast;
    }
  }

 private:
  // 64-bit FNV-1a.
  static constexpr uint64_t kStart = 14695981039346656037u;
  static uint64_t Mixed(uint64_t hash, int byte) {
    return (hash ^ static_cast<unsigned char>(byte)) * 1099511628211u;
  }

  std::vector<uint64_t> path_;
  std::vector<uint64_t> folder_;
  // The folders above each entry, entry after entry; aboveEnd_ says where
  // each entry's end.
  std::vector<uint64_t> above_;
  std::vector<size_t> aboveEnd_;
};

// Files are handed out in runs of neighbours in one folder: threads that
// write into the same folder at once wait for each other on its lock, and
// a thread's next file is then most often in the folder it holds open. A
// run ends at another folder, after kRunFiles files (fewer when there are
// not four runs a thread), or once kRunBytes are in it, so that large
// files and short lists still spread over the threads.
constexpr size_t kRunFiles = 64;
constexpr uint64_t kRunBytes = uint64_t{1} << 20;

// Where each run starts in files, and files.size() at the end.
std::vector<size_t> FileRuns(const std::vector<size_t>& files, const EntryPaths& paths,
                             const std::vector<uint64_t>& sizes, unsigned threads) {
  const size_t most = std::max<size_t>(1, std::min(kRunFiles, files.size() / (4 * threads)));
  std::vector<size_t> starts;
  uint64_t bytes = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const size_t position = files[f];
    const bool next = starts.empty() || f - starts.back() >= most || bytes >= kRunBytes ||
                      paths.FolderOf(position) != paths.FolderOf(files[f - 1]);
    if (next) {
      starts.push_back(f);
      bytes = 0;
    }
    bytes += sizes[position];
  }
  starts.push_back(files.size());
  return starts;
}

// The state the threads share: outcomes, what was handed on, the stop.
class SharedRun {
 public:
  SharedRun(const zef_extract_options& options, zef_extracted_function extracted, void* context,
            const std::vector<uint64_t>& order)
      : options_(options),
        extracted_(extracted),
        context_(context),
        order_(order),
        outcomes_(order.size()) {}

  const zef_extract_options& Options() const { return options_; }
  bool Stopped() const { return stopped_.load(); }
  uint64_t IndexOf(size_t position) const { return order_[position]; }

  void Store(size_t position, Outcome outcome) {
    std::lock_guard<std::mutex> hold(state_);
    outcome.done = true;
    outcomes_[position] = std::move(outcome);
    // The handing thread is woken for a batch of outcomes, or at once when
    // a question waits for them; else it looks every kLongestWait. Woken
    // for each one, it cost two futex calls an entry.
    if (++unseen_ >= kBatch || asking_ != 0) {
      unseen_ = 0;
      changed_.notify_all();
    }
  }

  // Hands on, in order, every outcome that is there; false once the host
  // said stop.
  bool HandOnReady() {
    for (;;) {
      Outcome outcome;
      size_t position;
      {
        std::lock_guard<std::mutex> hold(state_);
        if (stopped_) return false;
        if (handedOn_ == outcomes_.size() || !outcomes_[handedOn_].done) return true;
        position = handedOn_;
        outcome = std::move(outcomes_[position]);
        outcomes_[position].messages.clear();
      }
      bool stop;
      {
        std::lock_guard<std::mutex> host(host_);
        DeliverPieces(outcome.messages);
        stop = extracted_ != nullptr &&
               extracted_(context_, order_[position], outcome.status, outcome.systemError) != 0;
      }
      std::lock_guard<std::mutex> hold(state_);
      ++handedOn_;
      if (stop) stopped_ = true;
      // Questions wait for the entries before them to be handed on.
      if (asking_ != 0 || stop) changed_.notify_all();
    }
  }

  // Waits until an outcome arrives, or the workers end.
  void WaitForChange(const std::atomic<unsigned>& running) {
    std::unique_lock<std::mutex> hold(state_);
    changed_.wait_for(hold, kLongestWait, [&] {
      return stopped_ || running.load() == 0 ||
             (handedOn_ < outcomes_.size() && outcomes_[handedOn_].done);
    });
  }

  void WorkerEnded() {
    std::lock_guard<std::mutex> hold(state_);
    changed_.notify_all();
  }

  // A question for the entry at position waits until those before it were
  // handed on (or wait for the entries that come last), so that it follows
  // their messages; then one question at a time.
  int Ask(size_t position, const char* path, const std::vector<Role>& roles) {
    {
      std::unique_lock<std::mutex> hold(state_);
      ++asking_;
      changed_.notify_all();  // the handing thread may wait for a batch
      changed_.wait(hold, [&] {
        return stopped_ || handedOn_ >= position || roles[handedOn_] == Role::kLast;
      });
      --asking_;
      if (stopped_) return 0;
    }
    std::lock_guard<std::mutex> host(host_);
    return options_.ask(options_.context, path);
  }

  void Progress(uint64_t done) {
    std::lock_guard<std::mutex> host(host_);
    options_.progress(options_.context, done);
  }

 private:
  const zef_extract_options options_;
  const zef_extracted_function extracted_;
  void* const context_;
  const std::vector<uint64_t>& order_;
  std::mutex state_;
  std::condition_variable changed_;
  std::vector<Outcome> outcomes_;
  size_t handedOn_ = 0;
  unsigned asking_ = 0;  // threads waiting in Ask
  unsigned unseen_ = 0;  // outcomes stored since the handing thread was woken
  static constexpr unsigned kBatch = 32;
  static constexpr std::chrono::milliseconds kLongestWait{10};
  std::atomic<bool> stopped_{false};
  // Held around every call of the host's functions: they never overlap.
  std::mutex host_;
};

// One worker thread's archive and the entry it extracts now.
struct Worker {
  SharedRun* run = nullptr;
  const std::vector<Role>* roles = nullptr;
  OpenArchive archive;
  size_t position = 0;
};

int WorkerAsk(void* context, const char* path) {
  Worker& worker = *static_cast<Worker*>(context);
  return worker.run->Ask(worker.position, path, *worker.roles);
}

void WorkerProgress(void* context, uint64_t done) {
  static_cast<Worker*>(context)->run->Progress(done);
}

// Extracts the entry with the messages kept for later, in capture: a
// worker keeps one for all its entries (one made for each entry cost its
// streams' buffers and the locale's shared count); null makes one for
// this entry.
Outcome ExtractKept(zef_archive* archive, uint64_t index, const zef_extract_options& options,
                    ChannelCapture* capture = nullptr) {
  Outcome outcome;
  std::unique_ptr<ChannelCapture> own;
  try {
    if (capture == nullptr) {
      own.reset(new ChannelCapture);
      capture = own.get();
    }
    outcome.status = zef_entry_extract(archive, index, &options, &outcome.systemError);
    outcome.messages = capture->Take();
  } catch (const std::bad_alloc&) {
    outcome.status = ZEF_ERR_NO_MEMORY;
    try {
      // What was kept of this entry's messages is not the next one's.
      if (capture != nullptr) capture->Take();
    } catch (const std::bad_alloc&) {
    }
  }
  return outcome;
}

int ExtractInOrder(zef_archive* archive, const std::vector<uint64_t>& indexes,
                   const zef_extract_options& options, zef_extracted_function extracted,
                   void* context) {
  for (uint64_t index : indexes) {
    int error = 0;
    const int status = zef_entry_extract(archive, index, &options, &error);
    if (extracted != nullptr && extracted(context, index, status, error) != 0)
      return ZEF_ERR_STOPPED;
  }
  return ZEF_OK;
}

}  // namespace

namespace {

// The work of both entry points, on main, the archive of the caller's
// thread, which the workers' archives are opened beside.
int ExtractThrough(OpenArchive main, const uint64_t* indexes, uint64_t count,
                   const zef_extract_options& options, unsigned threads,
                   zef_extracted_function extracted, void* context) {
  const uint64_t entries = zef_entry_count(main.get());
  if (indexes == nullptr && count != entries) return ZEF_ERR_ARGUMENT;
  // The count is checked against the archive's entries before it sizes
  // anything: indexes beyond them are refused, and an entry given twice
  // (which a count above the entries implies) is made last, in order.
  std::vector<uint64_t> order;
  order.reserve(static_cast<size_t>(std::min<uint64_t>(count, entries)));
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t index = indexes != nullptr ? indexes[i] : i;
    if (index >= entries) return ZEF_ERR_NO_INDEX;
    order.push_back(index);
  }

  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, kMostThreads);
  if (options.existing == ZEF_EXISTING_ASK && options.ask == nullptr) threads = 1;
  if (threads == 1 || order.size() < 2)
    return ExtractInOrder(main.get(), order, options, extracted, context);

  std::vector<Role> roles(order.size(), Role::kFile);
  EntryPaths paths(order.size());
  std::vector<uint64_t> sizes(order.size(), 0);
  for (size_t i = 0; i < order.size(); ++i) {
    zef_entry_info info;
    // An entry whose record cannot be read is a file here: its extraction
    // answers the same failure, in its place.
    if (zef_entry_info_at(main.get(), order[i], &info) != ZEF_OK) {
      paths.Add(("\n" + std::to_string(i)).c_str(), false);
      continue;
    }
    roles[i] = info.kind == ZEF_KIND_FOLDER ? Role::kFolder
               : info.kind == ZEF_KIND_LINK ? Role::kLast
                                            : Role::kFile;
    paths.Add(info.file_name, options.junk_paths != 0);
    sizes[i] = info.size;
  }
  paths.PutMeetingLast(roles);

  std::vector<size_t> files;
  for (size_t i = 0; i < order.size(); ++i) {
    if (roles[i] == Role::kFile) files.push_back(i);
  }
  const std::vector<size_t> runs = FileRuns(files, paths, sizes, threads);
  threads = static_cast<unsigned>(std::min<size_t>(threads, runs.size() - 1));

  SharedRun run(options, extracted, context, order);
  std::vector<std::unique_ptr<Worker>> workers;
  for (unsigned t = 0; t < threads; ++t) {
    // Each worker reads the file through a handle of its own; the
    // directory index this thread's archive read is shared by all.
    OpenArchive own(new zef_archive);
    if (own->archive.OpenBeside(main->archive) != ZEF_OK) break;
    std::unique_ptr<Worker> worker(new Worker);
    worker->run = &run;
    worker->roles = &roles;
    worker->archive = std::move(own);
    workers.push_back(std::move(worker));
  }
  if (workers.size() < 2) return ExtractInOrder(main.get(), order, options, extracted, context);

  // Folders first, on this thread's archive, which alone gives folders
  // their modes and times, when it closes after everything.
  for (size_t i = 0; i < order.size(); ++i) {
    if (roles[i] == Role::kFolder) run.Store(i, ExtractKept(main.get(), order[i], options));
  }
  if (!run.HandOnReady()) return ZEF_ERR_STOPPED;

  std::atomic<size_t> nextRun{0};
  std::atomic<unsigned> running{0};
  std::vector<std::thread> started;
  for (std::unique_ptr<Worker>& worker : workers) {
    Worker* const own = worker.get();
    running.fetch_add(1);
    try {
      started.emplace_back([&run, &files, &runs, &nextRun, &running, own] {
        zef_extract_options mine = run.Options();
        mine.context = own;
        if (mine.ask != nullptr) mine.ask = WorkerAsk;
        if (mine.progress != nullptr) mine.progress = WorkerProgress;
        std::unique_ptr<ChannelCapture> capture;
        try {
          capture.reset(new ChannelCapture);
        } catch (const std::bad_alloc&) {
          // Then each entry tries to make its own.
        }
        for (size_t next; !run.Stopped() && (next = nextRun.fetch_add(1)) + 1 < runs.size();) {
          for (size_t f = runs[next]; f < runs[next + 1] && !run.Stopped(); ++f) {
            own->position = files[f];
            run.Store(own->position, ExtractKept(own->archive.get(), run.IndexOf(own->position),
                                                 mine, capture.get()));
          }
        }
        running.fetch_sub(1);
        run.WorkerEnded();
      });
    } catch (const std::system_error&) {
      // No thread to be had: the ones started do the work.
      running.fetch_sub(1);
      break;
    }
  }
  bool going = true;
  if (started.empty()) {
    // Not one thread started: this one takes the files itself.
    Worker& own = *workers.front();
    zef_extract_options mine = options;
    for (size_t position : files) {
      if (run.Stopped()) break;
      run.Store(position, ExtractKept(own.archive.get(), order[position], mine));
      going = run.HandOnReady();
    }
  }
  while (going && running.load() != 0) {
    run.WaitForChange(running);
    going = run.HandOnReady();
  }
  for (std::thread& thread : started) thread.join();
  going = going && run.HandOnReady();

  // Links last, once every file they may point at is there, and the
  // entries whose paths meet, in their order.
  for (size_t i = 0; going && i < order.size(); ++i) {
    if (roles[i] != Role::kLast) continue;
    run.Store(i, ExtractKept(main.get(), order[i], options));
    going = run.HandOnReady();
  }
  return going ? ZEF_OK : ZEF_ERR_STOPPED;
}

}  // namespace

int ExtractEntries(const char* path, const zef_open_options* openOptions, const uint64_t* indexes,
                   uint64_t count, const zef_extract_options& options, unsigned threads,
                   zef_extracted_function extracted, void* context, int* systemError) {
  zef_archive* opened = nullptr;
  const int status = zef_open_with_options(path, openOptions, &opened, systemError);
  if (status != ZEF_OK) return status;
  return ExtractThrough(OpenArchive(opened), indexes, count, options, threads, extracted, context);
}

int ExtractOpenEntries(const zef_archive& archive, const uint64_t* indexes, uint64_t count,
                       const zef_extract_options& options, unsigned threads,
                       zef_extracted_function extracted, void* context) {
  // An archive of this call's own, beside the caller's: the caller's keeps
  // its current entry and the folder it holds open, and the folders made
  // here get their modes and times when the call ends, as they do when it
  // opens the path.
  OpenArchive main(new zef_archive);
  const int status = main->archive.OpenBeside(archive.archive);
  if (status != ZEF_OK) return status;
  return ExtractThrough(std::move(main), indexes, count, options, threads, extracted, context);
}

}  // namespace zef
