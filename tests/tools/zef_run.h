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

// Runs zef with args (already quoted for the shell) in dir, with input on
// its standard input; standard error is not a terminal. environment
// ("NAME=value ...", quoted) is put in front of the command.
ZefRun RunZef(const TempDir& dir, const std::string& args, const std::string& input = "",
              const std::string& environment = "");

// Every file and folder below root: "d" for a folder, "f" and the bytes
// for a file.
std::map<std::string, std::string> Tree(const std::string& root);

// The rows of a listing as zef list (and unzip -l) prints it: between the
// header's dashes and the totals' dashes.
std::vector<std::string> ListingRows(const std::string& listing);

// The name of every row: what follows length, date and time.
std::vector<std::string> ListedNames(const std::string& listing);

}  // namespace zef::test

#endif
