// The shared library exports its entry points and the entries interface,
// and nothing else.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace zef {
namespace {

struct EntryPoint {
  // As `nm -C` shows it: the bare name for the C-linkage entry points, the
  // demangled signature for the type-decorated ones.
  const char* symbol;
  // Set to true once the entry point is implemented; from then on it must be
  // exported, and until then it must not be.
  bool built;
};

const EntryPoint kEntryPoints[] = {
    {"zefCreateZipFile", true},
    {"zefExtractZipFile", true},
    {"ReadOneFileFromZef", true},
    {"zefUseOrvaneOutputFcns", true},
    {"getZipReader()", true},
    {"getZipWriter()", true},
    {"set_zefarchiver_error_handler(boost::function1<int, char const*> const&)", true},
    {"set_zefarchiver_output_handler(boost::function1<int, char const*> const&)", true},
    {"zefMakeDir(char const*)", true},
    {"zefMakePathCanonical(std::__cxx11::basic_string<char, std::char_traits<char>, "
     "std::allocator<char> >)",
     true},
    {"DateStringToSeconds(char const*)", true},
};

// The entries interface, C linkage.
const char* const kEntriesFunctions[] = {
    "zef_status_text",   "zef_open",           "zef_close",      "zef_entry_count",
    "zef_entry_info_at", "zef_locate",         "zef_entry_open", "zef_entry_read",
    "zef_entry_close",   "zef_entry_write_to", "zef_entry_test", "zef_entry_extract",
};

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
  ASSERT_EQ(sizeof kEntryPoints / sizeof kEntryPoints[0], 11u);
  std::set<std::string> expected;
  for (const EntryPoint& entry : kEntryPoints)
    if (entry.built) expected.insert(entry.symbol);
  for (const char* function : kEntriesFunctions) expected.insert(function);
  const std::set<std::string> exported = ExportedSymbols();
  for (const std::string& symbol : expected)
    EXPECT_EQ(exported.count(symbol), 1u) << "not exported: " << symbol;
  for (const std::string& symbol : exported)
    EXPECT_EQ(expected.count(symbol), 1u) << "exported but not a built entry point: " << symbol
                                          << " (if it is one, mark it built in kEntryPoints)";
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
