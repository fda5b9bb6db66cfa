// What zef does with an archive from outside, through its own command code:
// list (both forms), test, cat, and extract into a scratch folder of the
// sandbox, the entries chosen by name, by pattern, by folder and with
// exclusions, the names taken from the archive itself. Nothing may appear
// beside the scratch folder, and the folder holds no more than the archive's
// bytes can give. The input's length picks the selections, so
// that the archive's bytes stay as they came.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "fuzz_support.h"
#include "zefarchiver/entries.h"

namespace {

// Runs one zef command line (without the program name).
void RunZef(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"zef"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const zef::tool::CommandLine line =
      zef::tool::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (!line.usageError.empty()) std::abort();  // the lines below are all valid
  switch (line.command) {
    case zef::tool::Command::kExtract:
      zef::tool::RunExtract(line);
      break;
    case zef::tool::Command::kList:
      zef::tool::RunList(line);
      break;
    case zef::tool::Command::kTest:
      zef::tool::RunTest(line);
      break;
    case zef::tool::Command::kCat:
      zef::tool::RunCat(line);
      break;
    default:
      std::abort();
  }
}

// The names of the first and the last entry, as the entries interface
// gives them; what the selections are made of.
std::vector<std::string> SomeNames(const std::string& path) {
  std::vector<std::string> names;
  zef_archive* archive = nullptr;
  if (zef_open(path.c_str(), &archive, nullptr) != ZEF_OK) return names;
  const uint64_t count = zef_entry_count(archive);
  for (const uint64_t index : {uint64_t{0}, count - 1}) {
    zef_entry_info info;
    if (count > 0 && zef_entry_info_at(archive, index, &info) == ZEF_OK) {
      names.emplace_back(info.name, info.name_length);
    }
  }
  zef_close(archive);
  return names;
}

// Operands that select by name, by pattern and by folder: the name itself,
// its first byte with '*', its last byte replaced by '?', and the folder
// it lies in.
std::vector<std::string> Selection(const std::vector<std::string>& names, size_t pick) {
  std::vector<std::string> operands;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    switch (pick % 4) {
      case 0:
        operands.push_back(name);
        break;
      case 1:
        operands.push_back(name.substr(0, 1) + "*");
        break;
      case 2:
        operands.push_back(name.substr(0, name.size() - 1) + "?");
        break;
      case 3: {
        const size_t slash = name.find('/');
        operands.push_back(slash == std::string::npos ? "[a-m]*" : name.substr(0, slash + 1));
        break;
      }
    }
  }
  operands.push_back("no such entry");
  return operands;
}

// The bytes of the files below folder (links not followed).
uint64_t TreeBytes(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  uint64_t total = 0;
  for (fs::recursive_directory_iterator
           it(folder, fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && !it->is_symlink(error)) total += it->file_size(error);
  }
  return total;
}

// zef's own lines say what they must; they would only fill the log.
void QuietStandardStreams() {
  static const bool done = [] {
    return std::freopen("/dev/null", "r", stdin) != nullptr &&
           std::freopen("/dev/null", "w", stdout) != nullptr;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zef::fuzz::Sandbox& sandbox = zef::fuzz::Sandbox::Get();
  QuietStandardStreams();
  const zef::fuzz::TempInput input(data, size, ".zef");
  const std::string& archive = input.path();
  const std::string folder = sandbox.root() + "/target";
  const std::vector<std::string> names = SomeNames(archive);

  // "--" before the archive: an entry's name may begin with '-'.
  RunZef({"list", "--", archive});
  RunZef({"list", "-v", "--", archive});
  RunZef({"list", "--rows", "--", archive});
  RunZef({"test", "-v", "--", archive});
  std::vector<std::string> test{"test", "--", archive};
  for (const std::string& operand : Selection(names, size)) test.push_back(operand);
  RunZef(test);
  if (!names.empty() && !names.front().empty()) RunZef({"cat", "--", archive, names.front()});

  RunZef({"extract", "-q", "-d", folder, "--", archive});
  // Entries share no bytes, and none gives more than its compressed bytes
  // can (deflate expands at most 1032 times): an archive extracts to at most
  // 1032 times its size, whatever its records say.
  if (TreeBytes(folder) > uint64_t{1032} * size) std::abort();
  std::vector<std::string> chosen{"extract", "-q", "-n", "-d", folder};
  if (size % 3 == 0) chosen.insert(chosen.end(), {"-x", "*.txt"});
  if (size % 5 == 0) chosen.push_back("-j");
  chosen.insert(chosen.end(), {"--", archive});
  for (const std::string& operand : Selection(names, size / 4)) chosen.push_back(operand);
  RunZef(chosen);
  sandbox.CheckNothingBeside("target");
  sandbox.Clear();
  return 0;
}
