// Running the built zef in a temporary folder, and reading what it left:
// its listing and the tree it extracted.
#ifndef ZEF_TESTS_TOOLS_ZEF_RUN_H
#define ZEF_TESTS_TOOLS_ZEF_RUN_H

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zef::test {

struct ZefRun {
  int exitCode = -1;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
};

// Runs zef with args (written for the shell; on Windows split the same way
// and handed to zef.exe as a child process) in dir, with input on
// its standard input; standard error is not a terminal. environment
// ("NAME=value ...", quoted) is put in front of the command.
ZefRun RunZef(const TempDir& dir, const std::string& args, const std::string& input = "",
              const std::string& environment = "");

// Files and folders with UTF-8 names, as the test's texts hold them, on
// every system (the test kit's narrow paths are in the ANSI code page on
// Windows), also past MAX_PATH.
void WriteUtf8File(const std::string& path, const std::string& contents);
void MakeUtf8Dirs(const std::string& path);

// False where the library's catalog messages come in Japanese: on Windows
// when the user's UI language is Japanese (under Wine, LANG=ja_JP...), which
// a test cannot change for zef.exe. The tests on Linux run in English.
bool LibrarySpeaksEnglish();

// Every file and folder below root (UTF-8 names, '/' between them): "d" for a folder, "f" and the
// bytes for a file.
std::map<std::string, std::string> Tree(const std::string& root);

// The rows of a listing as zef list (and unzip -l) prints it: between the
// header's dashes and the totals' dashes.
std::vector<std::string> ListingRows(const std::string& listing);

// The name of every row: what follows length, date and time.
std::vector<std::string> ListedNames(const std::string& listing);

}  // namespace zef::test

#endif
