// Extraction on several threads: the same tree, bytes, modes and times as
// on one; outcomes and messages in entry order; questions one at a time.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "support/channel_capture.h"
#include "support/test_support.h"
#include "support/zip_builder.h"
#include "zefarchiver/entries.h"

namespace zef {
namespace {

using test::BuildZip;
using test::MakeDeflated;
using test::MakeStored;
using test::RawEntry;
using test::TempDir;

// Packs a local time into the DOS layout of ZIP headers: the date in the upper 16 bits, the time
// in the lower. For 2001-02-03 04:05 the year field is 2001 - 1980 = 21, followed by 2, 3, 4 and
// 5. The lowest five bits, for seconds, stay zero. Nothing is range-checked, so a year before 1980
// or an oversized field would spoil its neighbours.
uint32_t DosTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute) {
  return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5);
}

// The caller passes permission bits only, as the directory type bit is added here. The name has to
// end in '/', the ZIP convention for a folder.
RawEntry Folder(const std::string& name, uint32_t mode, uint32_t dosTime) {
  RawEntry entry = MakeStored(name, "", 040000 | mode);
  entry.dosDateTime = dosTime;
  return entry;
}

// A link is stored as an entry whose data is the target text; 0120777 is the symbolic link type
// with full permissions.
RawEntry Link(const std::string& name, const std::string& target) {
  return MakeStored(name, target, 0120777);
}

// Folders of several modes (one read-only, which must still take its
// files), many small files of several modes and times, links to files.
std::vector<RawEntry> Tree() {
  std::vector<RawEntry> entries;
  entries.push_back(Folder("top/", 0755, DosTime(2001, 2, 3, 4, 5)));
  entries.push_back(Folder("top/ro/", 0555, DosTime(2002, 3, 4, 5, 6)));
  entries.push_back(Folder("top/private/", 0700, DosTime(2003, 4, 5, 6, 7)));
  entries.push_back(Folder("top/team/", 0775, DosTime(2004, 5, 6, 7, 8)));
  // The last folder has no entry of its own until after the loop, so its files arrive while its
  // mode and time are still unknown.
  const char* const folders[] = {"top/", "top/ro/", "top/private/", "top/team/", "top/deep/a/b/"};
  const uint32_t modes[] = {0644, 0600, 0755, 0444, 0640};
  // Folders and modes both go by i % 5, so they are tied together: files in top/ro/ all have 0600
  // and those in top/team/ all have 0444. Changing one list's length would change that pairing.
  for (int i = 0; i < 400; ++i) {
    // Link targets below spell these names out. For i = 101, 101 % 5 = 1 picks top/ro/ and 101 % 3
    // = 2 picks .bin, giving top/ro/file101.bin.
    const std::string name =
        std::string(folders[i % 5]) + "file" + std::to_string(i) + (i % 3 == 0 ? ".txt" : ".bin");
    // Sizes run below 3000 bytes, and i = 0 gives an empty file. For i = 100, 3700 % 3000 gives
    // 700 bytes.
    const std::string data = test::PatternData(static_cast<size_t>(i * 37 % 3000), i);
    RawEntry entry = i % 2 == 0 ? MakeDeflated(name, data, 0100000 | modes[i % 5])
                                : MakeStored(name, data, 0100000 | modes[i % 5]);
    // Days stop at 28, so every month and day pair is a real date.
    entry.dosDateTime = DosTime(2000 + i % 20, 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    entries.push_back(entry);
    // This link comes long before the entry of the file it points to, so its target need not exist
    // when the link is made.
    if (i == 7) entries.push_back(Link("top/link-early", "ro/file101.bin"));
  }
  entries.push_back(Link("top/team/to-file", "../file0.txt"));
  entries.push_back(Link("top/ro/up", "../private/file2.txt"));
  // Entries of a folder may come after its files.
  entries.push_back(Folder("top/deep/", 0750, DosTime(2005, 6, 7, 8, 9)));
  entries.push_back(Folder("top/deep/a/", 0711, DosTime(2006, 7, 8, 9, 10)));
  entries.push_back(Folder("top/deep/a/b/", 0755, DosTime(2007, 8, 9, 10, 11)));
  return entries;
}

// Everything below root: kind, permission bits, time, and bytes or target.
std::map<std::string, std::string> Described(const std::string& root) {
  std::map<std::string, std::string> tree;
  // Folders still to be read, relative to root; the empty string is root itself. Keys built from
  // these never contain root, which lets trees under two different roots be compared.
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    const std::string relative = pending.back();
    pending.pop_back();
    DIR* folder = opendir((root + "/" + relative).c_str());
    // A folder that can't be opened adds no contents, so a missing root gives an empty map rather
    // than a failure. Callers need a separate check that something was extracted.
    if (folder == nullptr) continue;
    while (dirent* item = readdir(folder)) {
      const std::string name = item->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = relative.empty() ? name : relative + "/" + name;
      struct stat info {};
      // lstat describes a link itself; stat would follow it and report the target, or fail on a
      // dangling link.
      lstat((root + "/" + path).c_str(), &info);
      std::string text = std::to_string(info.st_mode) + " ";
      if (S_ISDIR(info.st_mode)) {
        pending.push_back(path);
      } else if (S_ISLNK(info.st_mode)) {
        char target[4096];
        const ssize_t length = readlink((root + "/" + path).c_str(), target, sizeof target);
        // readlink writes no terminator, so the length has to be passed on; a failed call (-1)
        // becomes an empty target. A link's time is left out of its description.
        text += "-> " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
      } else {
        text += std::to_string(info.st_mtime) + " " + test::ReadFile(root + "/" + path);
      }
      // A folder's time moves when something is made in it: compared too,
      // as extraction gives folders their times after their contents.
      if (S_ISDIR(info.st_mode)) text += std::to_string(info.st_mtime);
      tree[path] = text;
    }
    closedir(folder);
  }
  return tree;
}

// What Record gathers over one extraction. The vectors grow together, except that messagesBefore
// is filled only when channels is set.
struct Outcomes {
  std::vector<uint64_t> indexes;
  std::vector<int> statuses;
  std::vector<size_t> messagesBefore;  // error deliveries seen at each call
  const test::ChannelCapture* channels = nullptr;
  uint64_t stopAfter = UINT64_MAX;
};

// Appends without a lock, so it relies on the library making these calls one at a time even when
// several threads extract.
int Record(void* context, uint64_t index, int status, int) {
  Outcomes& outcomes = *static_cast<Outcomes*>(context);
  outcomes.indexes.push_back(index);
  outcomes.statuses.push_back(status);
  if (outcomes.channels != nullptr)
    outcomes.messagesBefore.push_back(outcomes.channels->errors().size());
  // A nonzero answer asks for a stop. The count includes the current call, so stopAfter = 5 lets
  // five calls pass and stops at the sixth; the default never stops.
  return outcomes.indexes.size() > outcomes.stopAfter ? 1 : 0;
}

// Extracts every entry of an archive. It is opened once just to learn the entry count, then
// closed, and the extraction is given the path again. A failure of that first opening comes back
// as -100.
int ExtractAll(const std::string& archive, const std::string& folder, unsigned threads,
               Outcomes& outcomes, int existing = ZEF_EXISTING_REPLACE,
               int (*ask)(void*, const char*) = nullptr, void* askContext = nullptr) {
  zef_archive* opened = nullptr;
  if (zef_open(archive.c_str(), &opened, nullptr) != ZEF_OK) return -100;
  const uint64_t count = zef_entry_count(opened);
  zef_close(opened);
  zef_extract_options options{};
  options.folder = folder.c_str();
  options.existing = existing;
  options.ask = ask;
  // This context goes to ask; Record gets its own, the outcomes passed in the call below.
  options.context = askContext;
  // With no index list, the count stands for entries 0 to count - 1 in archive order.
  return zef_extract_entries(archive.c_str(), nullptr, nullptr, count, &options, threads, Record,
                             &outcomes, nullptr);
}

TEST(ParallelExtractTest, OneAndFourThreadsMakeTheSameTree) {
  TempDir dir;
  const std::vector<RawEntry> entries = Tree();
  test::WriteFile(dir / "t.zip", BuildZip(entries));
  Outcomes one, four;
  ASSERT_EQ(ExtractAll(dir / "t.zip", dir / "one", 1, one), ZEF_OK);
  ASSERT_EQ(ExtractAll(dir / "t.zip", dir / "four", 4, four), ZEF_OK);
  const auto oneTree = Described(dir / "one");
  // Every entry makes exactly one path, and every folder has its own entry, so the sizes must
  // agree. This also keeps two empty trees from passing as equal.
  EXPECT_EQ(oneTree.size(), entries.size());
  const auto fourTree = Described(dir / "four");
  EXPECT_EQ(fourTree.size(), oneTree.size());
  // Compared path by path, so that a failure names the file concerned. Together with the equal
  // sizes this shows that neither tree has extra paths.
  for (const auto& item : oneTree) {
    const auto other = fourTree.find(item.first);
    ASSERT_NE(other, fourTree.end()) << item.first;
    EXPECT_EQ(other->second, item.second) << item.first;
  }
  // The description starts with st_mode in decimal, and 040555 is 16749, five digits. The folder
  // has its read-only mode although files were put into it.
  EXPECT_EQ(oneTree.at("top/ro").substr(0, 5), std::to_string(040555));
  std::vector<uint64_t> inOrder(entries.size());
  for (size_t i = 0; i < inOrder.size(); ++i) inOrder[i] = i;
  EXPECT_EQ(four.indexes, inOrder);
  EXPECT_EQ(four.statuses, std::vector<int>(entries.size(), ZEF_OK));
  EXPECT_EQ(one.indexes, inOrder);
}

TEST(ParallelExtractTest, AFailingEntryIsReportedInItsPlaceAndTheOthersAreExtracted) {
  TempDir dir;
  std::vector<RawEntry> entries;
  for (int i = 0; i < 60; ++i) {
    entries.push_back(MakeDeflated("d/f" + std::to_string(i), test::PatternData(5000, i)));
  }
  // The header now carries a checksum that doesn't match the data, so the failure shows only once
  // the data has been unpacked.
  entries[30].crc32 = 1;
  // This name climbs out of the target folder and must be refused with ZEF_ERR_NAME.
  entries[31] = MakeStored("../out", "x");
  test::WriteFile(dir / "t.zip", BuildZip(entries));
  std::string oneText;
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    const std::string out = dir / ("out" + std::to_string(threads));
    test::ChannelCapture channels;
    Outcomes outcomes;
    outcomes.channels = &channels;
    // Failures of single entries go to the callback; the call as a whole still answers ZEF_OK.
    ASSERT_EQ(ExtractAll(dir / "t.zip", out, threads, outcomes), ZEF_OK);
    ASSERT_EQ(outcomes.indexes.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(outcomes.indexes[i], i);
      EXPECT_EQ(outcomes.statuses[i], i == 30 ? ZEF_ERR_CRC : i == 31 ? ZEF_ERR_NAME : ZEF_OK);
      if (i < 30 || i > 31) {
        EXPECT_EQ(test::ReadFile(out + "/d/f" + std::to_string(i)), entries[i].data);
      }
      // The CRC message reaches the channel just before its entry's call.
      EXPECT_EQ(outcomes.messagesBefore[i] != 0, i >= 30);
    }
    EXPECT_FALSE(test::PathExists(out + "/d/f30"));
    // Entries 30 and 31 leave nothing here, so 58 names remain; a leftover partial file for f30
    // would make it 59.
    EXPECT_EQ(test::NamesIn(out + "/d").size(), entries.size() - 2);
    EXPECT_NE(channels.ErrorText().find("CloseCurrentFile"), std::string::npos)
        << channels.ErrorText();
    // The one-thread pass has to come first in the loop, since its text is what the four-thread
    // pass is compared with.
    if (threads == 1)
      oneText = channels.ErrorText();
    else
      EXPECT_EQ(channels.ErrorText(), oneText);
  }
}

TEST(ParallelExtractTest, EntriesWhosePathsMeetComeOutAsOnOneThread) {
  TempDir dir;
  std::vector<RawEntry> entries;
  for (int i = 0; i < 30; ++i) entries.push_back(MakeStored("many/f" + std::to_string(i), "x"));
  // The insertions go in rising position, so none moves an earlier one and each ends at the index
  // given here. The check of statuses[18] below depends on that.
  entries.insert(entries.begin() + 3, MakeStored("same", "first"));
  entries.insert(entries.begin() + 9, MakeStored("Same", "case twin"));
  entries.insert(entries.begin() + 12, MakeStored("same", "second"));
  entries.insert(entries.begin() + 15, MakeStored("plain", "a file"));
  entries.insert(entries.begin() + 18, MakeStored("plain/below", "cannot be"));
  // The leading "./" makes this a different name for the same file, so comparing names as plain
  // text would miss the clash.
  entries.push_back(MakeStored("./same", "third"));
  test::WriteFile(dir / "t.zip", BuildZip(entries));
  Outcomes one, four;
  ASSERT_EQ(ExtractAll(dir / "t.zip", dir / "one", 1, one), ZEF_OK);
  ASSERT_EQ(ExtractAll(dir / "t.zip", dir / "four", 4, four), ZEF_OK);
  // The one-thread run is the reference: apart from entry 18, the test doesn't say which status
  // each clash gives, only that both runs agree.
  EXPECT_EQ(four.indexes, one.indexes);
  EXPECT_EQ(four.statuses, one.statuses);
  EXPECT_NE(one.statuses[18], ZEF_OK);
  EXPECT_EQ(test::ReadFile(dir / "four/same"), "third");
  EXPECT_EQ(Described(dir / "four"), Described(dir / "one"));
}

// Without paths, entries of one last name in different folders land on
// one file: the last of them wins, as on one thread.
TEST(ParallelExtractTest, WithoutPathsEntriesOfOneNameMeet) {
  TempDir dir;
  std::vector<RawEntry> entries;
  // Entries 0 and 1 are d0/f0 with 200000 bytes and d1/f0 with 10. If both were written at once,
  // the large earlier one could easily finish last and win.
  for (int i = 0; i < 40; ++i) {
    // Each name twice in a row, in two folders.
    entries.push_back(MakeDeflated("d" + std::to_string(i % 2) + "/f" + std::to_string(i / 2),
                                   test::PatternData(i % 2 == 0 ? 200000 : 10, i)));
  }
  test::WriteFile(dir / "t.zip", BuildZip(entries));
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    const std::string out = dir / ("out" + std::to_string(threads));
    test::MakeDirs(out);
    // The folder stays null, so files land in the current directory, which is why the call is made
    // from inside out.
    zef_extract_options options{};
    options.existing = ZEF_EXISTING_REPLACE;
    options.junk_paths = 1;
    Outcomes outcomes;
    {
      test::ScopedChdir cd(out);
      ASSERT_EQ(zef_extract_entries((dir / "t.zip").c_str(), nullptr, nullptr, entries.size(),
                                    &options, threads, Record, &outcomes, nullptr),
                ZEF_OK);
    }
    EXPECT_EQ(outcomes.statuses, std::vector<int>(entries.size(), ZEF_OK));
    EXPECT_EQ(test::NamesIn(out).size(), 20u);
    // The odd entries are the later of each pair: entry 39 has to be what f19 holds.
    for (int i = 1; i < 40; i += 2)
      EXPECT_EQ(test::ReadFile(out + "/f" + std::to_string(i / 2)), entries[i].data) << i;
  }
}

TEST(ParallelExtractTest, AStopLetsNoFurtherEntryStartAndLeavesNoPendingFile) {
  TempDir dir;
  std::vector<RawEntry> entries;
  for (int i = 0; i < 200; ++i) entries.push_back(MakeStored("f" + std::to_string(i), "data"));
  test::WriteFile(dir / "t.zip", BuildZip(entries));
  Outcomes outcomes;
  outcomes.stopAfter = 5;
  EXPECT_EQ(ExtractAll(dir / "t.zip", dir / "out", 4, outcomes), ZEF_ERR_STOPPED);
  // The call that asks for the stop is recorded too, so stopAfter = 5 gives six, and no outcome is
  // delivered after it.
  EXPECT_EQ(outcomes.indexes.size(), 6u);
  const std::vector<std::string> names = test::NamesIn(dir / "out");
  // How many the threads finished before the stop depends on timing; each
  // one there is whole, and nothing else is.
  for (const std::string& name : names) {
    // All entry names begin with 'f', so a file named otherwise would be a leftover of an
    // unfinished write.
    EXPECT_EQ(name[0], 'f') << name;
    EXPECT_EQ(test::ReadFile(dir / ("out/" + name)), "data");
  }
}

// The counter is atomic because overlapping calls are what it has to detect; the other members are
// plain and rely on the calls being serial.
struct Questions {
  std::atomic<int> inside{0};
  bool overlapped = false;
  std::vector<std::string> paths;
};

int AskEveryOther(void* context, const char* path) {
  Questions& questions = *static_cast<Questions*>(context);
  // fetch_add returns the value from before, so anything but 0 means another call is still inside.
  if (questions.inside.fetch_add(1) != 0) questions.overlapped = true;
  questions.paths.push_back(path);
  // Staying inside for a while makes an overlap far more likely to be noticed.
  usleep(200);
  // The path has already been added: the first question sees size 1 and answers 0 (keep), the
  // second sees 2 and answers 1 (replace).
  const int answer = questions.paths.size() % 2 == 0 ? 1 : 0;
  questions.inside.fetch_sub(1);
  return answer;
}

TEST(ParallelExtractTest, QuestionsComeOneAtATimeInEntryOrder) {
  TempDir dir;
  std::vector<RawEntry> entries;
  std::vector<std::string> expected;
  test::MakeDirs(dir / "out");
  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i);
    entries.push_back(MakeStored(name, "new"));
    // A question is asked only about a file that already exists, so each entry needs an old file
    // in its place.
    test::WriteFile(dir / ("out/" + name), "old");
    expected.push_back(dir / ("out/" + name));
  }
  test::WriteFile(dir / "t.zip", BuildZip(entries));
  Questions questions;
  Outcomes outcomes;
  ASSERT_EQ(ExtractAll(dir / "t.zip", dir / "out", 4, outcomes, ZEF_EXISTING_ASK, AskEveryOther,
                       &questions),
            ZEF_OK);
  EXPECT_FALSE(questions.overlapped);
  EXPECT_EQ(questions.paths, expected);
  for (int i = 0; i < 40; ++i) {
    // Questions in entry order put the answers in step with the indexes: even entries are kept and
    // odd ones replaced. ZEF_KEPT is an outcome of its own, and the whole call still returns
    // ZEF_OK.
    EXPECT_EQ(outcomes.statuses[i], i % 2 == 1 ? ZEF_OK : ZEF_KEPT) << i;
    EXPECT_EQ(test::ReadFile(dir / ("out/f" + std::to_string(i))), i % 2 == 1 ? "new" : "old");
  }
}

// The archive the caller has open is what the threads read, even once its
// path names nothing; the caller's archive stays usable, and the folders
// made in the call have their modes when it returns.
TEST(ParallelExtractTest, AnOpenArchiveIsExtractedWithoutItsPath) {
  TempDir dir;
  const std::vector<RawEntry> entries = Tree();
  test::WriteFile(dir / "t.zip", BuildZip(entries));
  Outcomes one;
  // The reference tree has to be made before the rename, because ExtractAll opens the archive by
  // its path.
  ASSERT_EQ(ExtractAll(dir / "t.zip", dir / "one", 1, one), ZEF_OK);
  zef_archive* archive = nullptr;
  ASSERT_EQ(zef_open((dir / "t.zip").c_str(), &archive, nullptr), ZEF_OK);
  ASSERT_EQ(rename((dir / "t.zip").c_str(), (dir / "moved.zip").c_str()), 0);
  const std::string out = dir / "four";
  zef_extract_options options{};
  options.folder = out.c_str();
  options.existing = ZEF_EXISTING_REPLACE;
  Outcomes four;
  ASSERT_EQ(zef_extract_open_entries(archive, nullptr, zef_entry_count(archive), &options, 4,
                                     Record, &four, nullptr),
            ZEF_OK);
  EXPECT_EQ(four.indexes, one.indexes);
  EXPECT_EQ(four.statuses, std::vector<int>(entries.size(), ZEF_OK));
  EXPECT_EQ(Described(out), Described(dir / "one"));
  zef_entry_info info;
  // Entry 1 is top/ro/; reading it after the extraction shows that the handle still works. The
  // name is taken with its length, without relying on a terminator.
  ASSERT_EQ(zef_entry_info_at(archive, 1, &info), ZEF_OK);
  EXPECT_EQ(std::string(info.name, info.name_length), entries[1].name);
  // A null archive or null options is refused even when there are no entries to extract.
  EXPECT_EQ(zef_extract_open_entries(nullptr, nullptr, 0, &options, 4, nullptr, nullptr, nullptr),
            ZEF_ERR_ARGUMENT);
  EXPECT_EQ(zef_extract_open_entries(archive, nullptr, 0, nullptr, 4, nullptr, nullptr, nullptr),
            ZEF_ERR_ARGUMENT);
  zef_close(archive);
}

TEST(ParallelExtractTest, ArgumentsAndIndexesAreChecked) {
  TempDir dir;
  test::WriteFile(dir / "t.zip", BuildZip({MakeStored("a", "1"), MakeStored("b", "2")}));
  zef_extract_options options{};
  const std::string out = dir / "out";
  options.folder = out.c_str();
  // Index 2 is one past the end of a two-entry archive. The valid index 0 stands before it, yet
  // "a" must not appear, so the whole list has to be checked before extraction starts.
  const uint64_t beyond[] = {0, 2};
  EXPECT_EQ(zef_extract_entries((dir / "t.zip").c_str(), nullptr, beyond, 2, &options, 4, nullptr,
                                nullptr, nullptr),
            ZEF_ERR_NO_INDEX);
  EXPECT_FALSE(test::PathExists(out + "/a"));
  // A count above the number of entries, without a list, is ZEF_ERR_ARGUMENT, unlike a bad index
  // in a list, which is ZEF_ERR_NO_INDEX.
  EXPECT_EQ(zef_extract_entries((dir / "t.zip").c_str(), nullptr, nullptr, 5, &options, 4, nullptr,
                                nullptr, nullptr),
            ZEF_ERR_ARGUMENT);
  EXPECT_EQ(
      zef_extract_entries(nullptr, nullptr, nullptr, 0, &options, 4, nullptr, nullptr, nullptr),
      ZEF_ERR_ARGUMENT);
  int error = -1;
  // A count of zero doesn't skip the opening: a missing archive is still reported.
  EXPECT_EQ(zef_extract_entries((dir / "none.zip").c_str(), nullptr, nullptr, 0, &options, 4,
                                nullptr, nullptr, &error),
            ZEF_ERR_NO_FILE);
  EXPECT_NE(error, 0);
  // The same entry twice stays on one thread: both come, in order.
  const uint64_t twice[] = {1, 0, 1};
  Outcomes outcomes;
  EXPECT_EQ(zef_extract_entries((dir / "t.zip").c_str(), nullptr, twice, 3, &options, 4, Record,
                                &outcomes, nullptr),
            ZEF_OK);
  // The callback receives indexes in the archive, not positions in the list, which would be 0, 1,
  // 2.
  EXPECT_EQ(outcomes.indexes, (std::vector<uint64_t>{1, 0, 1}));
  EXPECT_EQ(test::ReadFile(out + "/a"), "1");
}

// A policy for existing files that is none of the known ones is refused by
// every extracting call before anything is written.
TEST(ParallelExtractTest, UnknownExistingPolicyIsRefusedByEveryCall) {
  TempDir dir;
  test::WriteFile(dir / "t.zip", BuildZip({MakeStored("a", "1"), MakeStored("b", "2")}));
  zef_archive* archive = nullptr;
  ASSERT_EQ(zef_open((dir / "t.zip").c_str(), &archive, nullptr), ZEF_OK);
  const std::string out = dir / "out";
  // The values just outside both ends of the known range. This counts on ZEF_EXISTING_REPLACE
  // being the lowest and ZEF_EXISTING_ASK the highest, so a policy added beyond either end needs
  // this list changed.
  for (const int existing : {ZEF_EXISTING_REPLACE - 1, ZEF_EXISTING_ASK + 1}) {
    SCOPED_TRACE(existing);
    zef_extract_options options{};
    options.folder = out.c_str();
    options.existing = existing;
    EXPECT_EQ(zef_entry_extract(archive, 0, &options, nullptr), ZEF_ERR_ARGUMENT);
    EXPECT_EQ(zef_extract_entries((dir / "t.zip").c_str(), nullptr, nullptr, 2, &options, 4,
                                  nullptr, nullptr, nullptr),
              ZEF_ERR_ARGUMENT);
    EXPECT_EQ(zef_extract_open_entries(archive, nullptr, 2, &options, 4, nullptr, nullptr, nullptr),
              ZEF_ERR_ARGUMENT);
  }
  // Not even the target folder may exist, so the policy must be checked before any folder is made.
  EXPECT_FALSE(test::PathExists(out));
  zef_close(archive);
}

}  // namespace
}  // namespace zef
