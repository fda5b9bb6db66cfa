// Uses the installed headers (which need Boost) and calls into the
// installed library. Argument: a folder to work in. Exit status 0 when the
// calls answered as expected.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "zefarchiver/zefarchiver.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer WORKDIR\n");
    return 2;
  }
  setenv("TZ", "UTC", 1);
  tzset();
  if (DateStringToSeconds("Thu Jan  1 00:01:40 1970\n") != 100) {
    std::fprintf(stderr, "consumer: DateStringToSeconds gave a wrong answer\n");
    return 1;
  }
  const std::string folder = std::string(argv[1]) + "/a/b/c";
  struct stat info;
  if (zefMakeDir(folder.c_str()) != 1 || stat(folder.c_str(), &info) != 0 ||
      !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "consumer: zefMakeDir did not make %s\n", folder.c_str());
    return 1;
  }
  std::printf("consumer: zefarchiver %s answered\n", ZEFARCHIVER_VERSION_STRING);
  return 0;
}
