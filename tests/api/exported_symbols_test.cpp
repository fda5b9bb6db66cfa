// The shared library exports its entry points and the entries interface,
// and nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zef {
namespace {

// The list the Windows check reads too: one symbol per line, '#' comments.
std::vector<std::string> ListedSymbols() {
  std::ifstream in(ZEF_EXPORTED_SYMBOLS_FILE);
  EXPECT_TRUE(in.is_open()) << ZEF_EXPORTED_SYMBOLS_FILE;
  std::vector<std::string> symbols;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') symbols.push_back(line);
  return symbols;
}

// The defined dynamic symbols of the library, demangled.
std::set<std::string> ExportedSymbols() {
  const test::CommandResult nm =
      test::RunCommand("nm -D -C --defined-only " + test::ShellQuote(ZEF_LIBRARY_FILE));
  EXPECT_EQ(nm.exitCode, 0) << nm.output;
  std::set<std::string> symbols;
  std::istringstream lines(nm.output);
  // Each line: address, one-letter type, name (which may hold spaces).
  for (std::string line; std::getline(lines, line);) {
    const std::string::size_type type = line.find(' ');
    if (type == std::string::npos || type + 3 > line.size()) continue;
    symbols.insert(line.substr(type + 3));
  }
  return symbols;
}

TEST(ExportedSymbolsTest, ExactlyTheBuiltEntryPoints) {
  const std::vector<std::string> listed = ListedSymbols();
  size_t entryPoints = 0;
  for (const std::string& symbol : listed) entryPoints += symbol.compare(0, 4, "zef_") != 0;
  ASSERT_EQ(entryPoints, 11u);
  const std::set<std::string> expected(listed.begin(), listed.end());
  const std::set<std::string> exported = ExportedSymbols();
  for (const std::string& symbol : expected)
    EXPECT_EQ(exported.count(symbol), 1u) << "not exported: " << symbol;
  for (const std::string& symbol : exported)
    EXPECT_EQ(expected.count(symbol), 1u) << "exported but not a built entry point: " << symbol
                                          << " (if it is one, add it to exported_symbols.txt)";
}

TEST(ExportedSymbolsTest, SonameCarriesTheMajorVersion) {
  const test::CommandResult objdump =
      test::RunCommand("objdump -p " + test::ShellQuote(ZEF_LIBRARY_FILE));
  ASSERT_EQ(objdump.exitCode, 0) << objdump.output;
  EXPECT_NE(objdump.output.find("SONAME               libzefarchiver.so.1\n"), std::string::npos)
      << objdump.output;
}

}  // namespace
}  // namespace zef
