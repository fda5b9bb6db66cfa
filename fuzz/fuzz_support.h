// What the fuzz targets share: a code page chosen by the input, and a
// sandbox folder that tells whether anything was created outside it.
#ifndef ZEF_FUZZ_FUZZ_SUPPORT_H
#define ZEF_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zef::fuzz {

// One byte of the input picks the single-byte code page (most values) or
// one of the double-byte ones, whose trail bytes may be '\' or '/'.
int PickCodePage(uint8_t byte);

// Installs the code page for the lifetime of the object.
class CodePageChoice {
 public:
  explicit CodePageChoice(uint8_t byte);
  ~CodePageChoice();
  CodePageChoice(const CodePageChoice&) = delete;
  CodePageChoice& operator=(const CodePageChoice&) = delete;
  int codePage() const { return codePage_; }

 private:
  int codePage_;
};

// A fresh folder base/root; the process works inside root. The base holds
// nothing but root, so anything else that appears there (or a root that
// vanished) was written outside the sandbox. Removed at exit.
class Sandbox {
 public:
  // The one sandbox of the process, made on first use; the current folder
  // is its root from then on.
  static Sandbox& Get();
  const std::string& base() const { return base_; }
  const std::string& root() const { return root_; }
  // Aborts when anything exists in the base besides root.
  void CheckNothingOutside() const;
  // Aborts when anything exists in root besides the named folder: a path
  // one level above that folder is still inside root.
  void CheckNothingBeside(const std::string& folder) const;
  // Empties root, every so many calls, so the disk does not fill up.
  void ClearEvery(unsigned calls);
  void Clear();

 private:
  Sandbox();
  std::string base_;
  std::string root_;
  unsigned calls_ = 0;
};

// Removes path and everything under it, whatever its permission bits.
void RemoveTree(const std::string& path);

// Writes size bytes to a new temporary file outside every sandbox; the
// file is removed with the object.
class TempInput {
 public:
  TempInput(const uint8_t* data, size_t size, const char* suffix);
  ~TempInput();
  TempInput(const TempInput&) = delete;
  TempInput& operator=(const TempInput&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace zef::fuzz

#endif
