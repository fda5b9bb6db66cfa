/*
 * Sets up what a fuzz target needs around one input: a code page override, a working folder and a
 * file holding the bytes. The first Sandbox::Get makes the folders and moves the process into
 * root, so relative paths land there. A target runs the library, then a check that lists the
 * folders and aborts on a stray name, and only then clears root, since clearing first would erase
 * what the check looks for. Input files lie beside the base folder, where the checks do not see
 * them.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/code_page.h"

namespace zef::fuzz {

int PickCodePage(uint8_t byte) {
  static const int kDoubleByte[] = {932, 936, 949, 950};
  // The low two bits index the table: 0xF5 & 3 is 1, which gives 936, while 0x41 gives 0.
  return byte >= 0xF0 ? kDoubleByte[byte & 3] : 0;
}

CodePageChoice::CodePageChoice(uint8_t byte) : codePage_(PickCodePage(byte)) {
  SetCodePageOverride(codePage_);
}

// Sets -1 instead of the previous override, so choices must not be nested.
CodePageChoice::~CodePageChoice() { SetCodePageOverride(-1); }

namespace {

std::string TempBase() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened looks like an empty one; CheckHoldsOnly aborts on that unless
  // mayBeEmpty is set.
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.emplace_back(e->d_name);
    }
  }
  closedir(d);
  return names;
}

// Extracted folders may carry modes that forbid reading or entering them.
void MakeRemovable(const std::string& path) {
  struct stat info {};
  // lstat does not follow symbolic links, so chmod and the recursion never reach a link's target.
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  // Must come before Names, which needs read permission to list the folder.
  chmod(path.c_str(), 0700);
  for (const std::string& name : Names(path)) MakeRemovable(path + "/" + name);
}

void RemoveSandboxAtExit() {
  Sandbox& box = Sandbox::Get();
  (void)chdir("/");
  RemoveTree(box.base());
}

}  // namespace

void RemoveTree(const std::string& path) {
  MakeRemovable(path);
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

Sandbox& Sandbox::Get() {
  // Never deleted, so the exit handler can still use it.
  static Sandbox* box = new Sandbox();
  return *box;
}

Sandbox::Sandbox() {
  std::string pattern = TempBase() + "/zef-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  base_ = pattern;
  root_ = base_ + "/root";
  if (mkdir(root_.c_str(), 0700) != 0 || chdir(root_.c_str()) != 0) {
    std::perror(root_.c_str());
    std::abort();
  }
  std::atexit(RemoveSandboxAtExit);
}

namespace {

// Aborts unless dir holds nothing but only (or nothing at all, when allowed).
void CheckHoldsOnly(const std::string& dir, const std::string& only, bool mayBeEmpty) {
  const std::vector<std::string> names = Names(dir);
  if (names.empty() && mayBeEmpty) return;
  if (names.size() == 1 && names[0] == only) return;
  std::fprintf(stderr, "fuzz: something was created outside %s/%s:", dir.c_str(), only.c_str());
  for (const std::string& name : names) std::fprintf(stderr, " %s", name.c_str());
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace

void Sandbox::CheckNothingOutside() const { CheckHoldsOnly(base_, "root", false); }

void Sandbox::CheckNothingBeside(const std::string& folder) const {
  CheckNothingOutside();
  CheckHoldsOnly(root_, folder, true);
}

void Sandbox::ClearEvery(unsigned calls) {
  // With 256, the first clearing comes at call 256; calls must not be 0.
  if (++calls_ % calls == 0) Clear();
}

void Sandbox::Clear() {
  for (const std::string& name : Names(root_)) RemoveTree(root_ + "/" + name);
}

TempInput::TempInput(const uint8_t* data, size_t size, const char* suffix) {
  std::string pattern = TempBase() + "/zef-fuzz-input-XXXXXX" + suffix;
  const int fd = mkstemps(pattern.data(), static_cast<int>(std::strlen(suffix)));
  if (fd < 0) {
    std::perror("mkstemps");
    std::abort();
  }
  size_t done = 0;
  while (done < size) {
    // write may take fewer bytes than asked, so the loop resumes at done.
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) {
      std::perror("write");
      std::abort();
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  path_ = pattern;
}

TempInput::~TempInput() { unlink(path_.c_str()); }

}  // namespace zef::fuzz
