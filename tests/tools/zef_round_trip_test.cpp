// A tree goes out and comes back as it was: modes and times (to the
// second where a UTC time is stored), links too, across time zones and
// between zef and the peers (Info-ZIP zip and unzip, Python's zipfile).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zip_builder.h"
#include "tools/zef_run.h"
#include "zefarchiver/entries.h"

namespace {

using zef::test::BuildZip;
using zef::test::CommandResult;
using zef::test::HaveProgram;
using zef::test::MakeDirs;
using zef::test::MakeStored;
using zef::test::ReadFile;
using zef::test::RunCommand;
using zef::test::RunPython;
using zef::test::RunZef;
using zef::test::ShellQuote;
using zef::test::TempDir;
using zef::test::WriteFile;
using zef::test::ZefRun;

// What a comparison looks at for one name below a root.
struct Node {
  uint32_t mode = 0;  // type and permission bits, links not followed
  int64_t mtime = 0;
  std::string contents;  // a file's bytes, a link's target
};

std::map<std::string, Node> NodesBelow(const std::string& root) {
  std::map<std::string, Node> nodes;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = item.path().string();
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) continue;
    Node node;
    node.mode = info.st_mode & 0177777;
    node.mtime = info.st_mtime;
    if (S_ISLNK(info.st_mode)) {
      node.contents = std::filesystem::read_symlink(item.path()).string();
    } else if (S_ISREG(info.st_mode)) {
      node.contents = ReadFile(path);
    }
    nodes[std::filesystem::relative(item.path(), root).string()] = node;
  }
  return nodes;
}

// How exactly times are expected back.
enum class Times { kExact, kTwoSeconds };

// Compares every name of the source with what came back: the same kind,
// permission bits, contents and time; links' times only when linkTimes.
void ExpectSameTree(const std::string& source, const std::string& back, Times times,
                    bool linkTimes = true) {
  const std::map<std::string, Node> want = NodesBelow(source);
  const std::map<std::string, Node> got = NodesBelow(back);
  ASSERT_EQ(got.size(), want.size()) << back;
  for (const auto& [name, node] : want) {
    SCOPED_TRACE(back + ": " + name);
    const auto found = got.find(name);
    ASSERT_NE(found, got.end());
    const Node& other = found->second;
    const bool link = S_ISLNK(node.mode);
    EXPECT_EQ(other.mode & 0170000, node.mode & 0170000);
    if (!link) {
      EXPECT_EQ(other.mode & 07777, node.mode & 07777) << std::oct << other.mode;
    }
    EXPECT_EQ(other.contents, node.contents);
    if (link && !linkTimes) continue;
    if (times == Times::kExact) {
      EXPECT_EQ(other.mtime, node.mtime);
    } else {
      // A DOS time keeps even seconds, rounded down.
      EXPECT_EQ(other.mtime, node.mtime - node.mtime % 2);
    }
  }
}

// A tree with private, group-readable and read-only folders, files of each kind of
// mode, a link, a path of 300 bytes, and old and new times (odd seconds).
void MakeTree(const std::string& root) {
  std::string deep = root + "/deep";
  for (int i = 1; i <= 45; ++i)
    deep += "/dir_" + std::string(i < 10 ? "0" : "") + std::to_string(i);
  MakeDirs(deep);
  WriteFile(deep + "/f.txt", "deep");
  MakeDirs(root + "/private");
  MakeDirs(root + "/team");
  MakeDirs(root + "/ro");
  WriteFile(root + "/private/key", "secret key\n");
  WriteFile(root + "/team/notes.txt", "notes\n");
  WriteFile(root + "/ro/run.sh", "#!/bin/sh\necho run\n");
  ASSERT_EQ(symlink("team/notes.txt", (root + "/link").c_str()), 0);
  const struct {
    const char* path;
    mode_t mode;
  } modes[] = {{"private/key", 0600}, {"team/notes.txt", 0640}, {"ro/run.sh", 0755},
               {"private", 0700},     {"team", 0750},           {"ro", 0555}};
  for (const auto& m : modes) ASSERT_EQ(chmod((root + "/" + m.path).c_str(), m.mode), 0);
  // Times last, contents before their folders; a link keeps its own.
  const int64_t oldTime = 631249447;   // 1990-01-02 03:04:07 UTC
  const int64_t newTime = 1718446831;  // 2024-06-15 10:20:31 UTC
  ASSERT_EQ(RunCommand("find " + ShellQuote(root) + " -depth -exec touch -h -d @" +
                       std::to_string(newTime) + " {} +")
                .exitCode,
            0);
  for (const char* old : {"private/key", "ro/run.sh", "link", "team", "ro"}) {
    const timespec stamp[2] = {{oldTime, 0}, {oldTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/" + old).c_str(), stamp, AT_SYMLINK_NOFOLLOW), 0);
  }
}

// Extracts with Python's zipfile and then, as a careful host would, gives
// back what zipfile leaves out: modes, the extended timestamp's times,
// links, and folders last.
const char* const kPythonExtract = R"(
import os, struct, sys, zipfile
archive, out = sys.argv[1], sys.argv[2]
folders = []
with zipfile.ZipFile(archive) as z:
    for info in z.infolist():
        mode = info.external_attr >> 16
        when = None
        extra = info.extra
        while len(extra) >= 4:
            block, size = struct.unpack('<HH', extra[:4])
            if block == 0x5455 and size >= 5 and extra[4] & 1:
                when = struct.unpack('<I', extra[5:9])[0]
            extra = extra[4 + size:]
        path = os.path.join(out, info.filename)
        if mode & 0o170000 == 0o120000:
            os.symlink(z.read(info).decode(), path)
            if when is not None:
                os.utime(path, (when, when), follow_symlinks=False)
        elif info.is_dir():
            os.makedirs(path, exist_ok=True)
            folders.append((path, mode, when))
        else:
            z.extract(info, out)
            os.chmod(path, mode & 0o7777)
            if when is not None:
                os.utime(path, (when, when))
for path, mode, when in sorted(folders, key=lambda f: -f[0].count('/')):
    os.chmod(path, mode & 0o7777)
    if when is not None:
        os.utime(path, (when, when))
)";

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("zip") || !HaveProgram("unzip") || !HaveProgram("python3")) {
      GTEST_SKIP() << "zip, unzip or python3 missing";
    }
    MakeTree(dir_ / "tree");
    WriteFile(dir_ / "extract.py", kPythonExtract);
  }
  void TearDown() override {
    // Let the temporary folder go: read-only folders open again.
    RunCommand("chmod -R u+rwx " + ShellQuote(dir_.path()) + " 2>/dev/null");
  }
  std::string Source() { return dir_ / "tree"; }

  TempDir dir_;
};

TEST_F(RoundTrip, BuiltInOneTimeZoneExtractedInAnother) {
  ZefRun run = RunZef(dir_, "create -q -y t.zef tree", "", "TZ=UTC0");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  run = RunZef(dir_, "extract -q -d zef t.zef", "", "TZ=JST-9");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectSameTree(Source(), dir_ / "zef/tree", Times::kExact);

  const std::string at = "cd " + ShellQuote(dir_.path()) + " && TZ=JST-9 ";
  CommandResult peer = RunCommand(at + "unzip -qq t.zef -d unzip");
  ASSERT_EQ(peer.exitCode, 0) << peer.output;
  // unzip leaves a link with the time it was made.
  ExpectSameTree(Source(), dir_ / "unzip/tree", Times::kExact, false);

  peer = RunCommand(at + "python3 extract.py t.zef python");
  ASSERT_EQ(peer.exitCode, 0) << peer.output;
  ExpectSameTree(Source(), dir_ / "python/tree", Times::kExact);
}

TEST_F(RoundTrip, PeerArchivesReadByZef) {
  // Info-ZIP stores the UTC time too: exact in another zone.
  const std::string at = "cd " + ShellQuote(dir_.path()) + " && ";
  CommandResult made = RunCommand(at + "TZ=UTC0 zip -qry infozip.zip tree");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  ZefRun run = RunZef(dir_, "extract -q -d infozip infozip.zip", "", "TZ=JST-9");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectSameTree(Source(), dir_ / "infozip/tree", Times::kExact);

  // Python stores the DOS time alone (read in the zone it was written in)
  // and follows links; the link comes back as the file it led to.
  made = RunPython(dir_,
                   "import os, zipfile\n"
                   "with zipfile.ZipFile('python.zip', 'w') as z:\n"
                   "    for top, dirs, files in os.walk('tree'):\n"
                   "        dirs.sort()\n"
                   "        z.write(top)\n"
                   "        for f in sorted(files):\n"
                   "            z.write(os.path.join(top, f))\n");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  run = RunZef(dir_, "extract -q -d python python.zip");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "python/tree/link"), "notes\n");
  ASSERT_EQ(unlink((Source() + "/link").c_str()), 0);
  ASSERT_EQ(unlink((dir_ / "python/tree/link").c_str()), 0);
  ExpectSameTree(Source(), dir_ / "python/tree", Times::kTwoSeconds);
}

// Info-ZIP stores a time before 1970 as a negative number, one after
// January 2038 as a number past the signed range; zef reads each as the
// time it was. (Past 2107 Info-ZIP's MS-DOS time wraps too: nothing tells.)
TEST_F(RoundTrip, InfoZipTimesBefore1970AndAfter2038) {
  MakeDirs(dir_ / "old");
  const std::vector<std::pair<std::string, int64_t>> times = {
      {"1960", -302443199}, {"1975", 163141567}, {"2040", 2211760922}, {"2106", 4294967295}};
  for (const auto& [name, when] : times) {
    const std::string path = dir_ / ("old/" + name);
    WriteFile(path, name);
    const struct timespec both[2] = {{static_cast<time_t>(when), 0},
                                     {static_cast<time_t>(when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), both, 0), 0) << name;
  }
  const std::string at = "cd " + ShellQuote(dir_.path()) + " && ";
  CommandResult made = RunCommand(at + "TZ=UTC0 zip -qr old.zip old");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  ZefRun run = RunZef(dir_, "extract -q -d out old.zip", "", "TZ=JST-9");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const auto& [name, when] : times) {
    struct stat info {};
    ASSERT_EQ(stat((dir_ / ("out/old/" + name)).c_str(), &info), 0) << name;
    EXPECT_EQ(static_cast<int64_t>(info.st_mtime), when) << name;
  }
}

// A user who is not root: a read-only folder still takes its files, and
// the folder's own modes and times come after them.
TEST_F(RoundTrip, AsAUserWithoutPrivileges) {
  if (geteuid() != 0 || !HaveProgram("setpriv")) GTEST_SKIP() << "needs root and setpriv";
  ZefRun run = RunZef(dir_, "create -q -y t.zef tree");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  MakeDirs(dir_ / "out");
  ASSERT_EQ(chown((dir_ / "out").c_str(), 65534, 65534), 0);
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  if (RunCommand("cd " + ShellQuote(dir_.path()) + " && " + asNobody + " test -w out").exitCode !=
      0) {
    GTEST_SKIP() << "the user nobody cannot reach " << dir_.path();
  }
  run = RunZef(dir_, "extract -q -d out t.zef", "", asNobody);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectSameTree(Source(), dir_ / "out/tree", Times::kExact);
}

// An entry whose name is empty has no place to be written: it is refused
// as a name is, not counted as extracted with its data written nowhere.
TEST(ZefRoundTripTest, AnEmptyNameIsRefusedNotCountedAsExtracted) {
  TempDir dir;
  WriteFile(dir / "a.zip", BuildZip({MakeStored("", "data"), MakeStored("ok.txt", "ok")}));
  const ZefRun run = RunZef(dir, "extract -q -d out a.zip");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("zef: "), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dir / "out/ok.txt"), "ok");
}

// A private folder is never more open than its stored mode while its
// contents are written, nor after an extraction that never reaches the
// folder's own mode.
TEST(ZefRoundTripTest, APrivateFolderIsNeverOpenToOthersWhileItFills) {
  TempDir dir;
  WriteFile(dir / "a.zip",
            BuildZip({MakeStored("priv/", "", 040700), MakeStored("priv/a.txt", "a", 0100644)}));
  zef_archive* archive = nullptr;
  ASSERT_EQ(zef_open((dir / "a.zip").c_str(), &archive, nullptr), ZEF_OK);
  zef_extract_options options{};
  const std::string folder = dir / "out";
  options.folder = folder.c_str();
  EXPECT_EQ(zef_entry_extract(archive, 0, &options, nullptr), ZEF_OK);
  EXPECT_EQ(zef_entry_extract(archive, 1, &options, nullptr), ZEF_OK);
  struct stat info {};
  ASSERT_EQ(stat((dir / "out/priv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << (info.st_mode & 07777);
  zef_close(archive);
  ASSERT_EQ(stat((dir / "out/priv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

}  // namespace
