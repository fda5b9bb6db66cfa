// The smallest zefarchiver host: installs its two handlers, makes a path
// canonical, and lets the library report a path it refuses.
//
//   report_message [PATH...]
//
// Without arguments it uses one path that works and one that is refused.
// The message language follows the locale (for example LC_ALL=ja_JP.UTF-8
// when that locale is installed).
#include <clocale>
#include <iostream>
#include <string>

#include "zefarchiver/zefarchiver.h"

namespace {

int ShowError(const char* text) {
  std::cerr << "[zefarchiver error] " << text;
  return 0;
}

int ShowOutput(const char* text) {
  std::cout << "[zefarchiver output] " << text;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  set_zefarchiver_error_handler(&ShowError);
  set_zefarchiver_output_handler(&ShowOutput);

  const char* defaults[] = {"docs\\.\\guide\\..\\readme.txt", "..\\outside.txt"};
  const int count = argc > 1 ? argc - 1 : 2;
  bool all_canonical = true;
  for (int i = 0; i < count; ++i) {
    const std::string path = argc > 1 ? argv[i + 1] : defaults[i];
    const std::string canonical = zefMakePathCanonical(path);
    if (canonical.empty()) {
      std::cout << path << " -> (refused)\n";
      all_canonical = false;
    } else {
      std::cout << path << " -> " << canonical << "\n";
    }
  }
  // Without arguments the refusal is the point of the demonstration.
  return argc > 1 && !all_canonical ? 1 : 0;
}
