// Extracting an arbitrary archive into a fresh folder of the sandbox, once
// with the archive's paths and once without them. With paths nothing may
// appear outside that folder; without them each file is written under its
// last name component into the current folder (the sandbox root), and
// nothing may appear outside the root. The input's length picks the code
// page now and then, so that double-byte names are tried without moving
// offsets.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "zefarchiver/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zef::fuzz::Sandbox& sandbox = zef::fuzz::Sandbox::Get();
  const zef::fuzz::TempInput input(data, size, ".zef");
  const uint8_t pick = size % 8 == 7 ? static_cast<uint8_t>(0xF0 + (size / 8) % 4) : 0;
  const zef::fuzz::CodePageChoice codePage(pick);
  for (const bool usePaths : {true, false}) {
    ZEFArchReader* reader = getZipReader();
    reader->SetUsePaths(usePaths);
    const std::string folder = sandbox.root() + "/target/";
    reader->ExtractAllTo(input.path().c_str(), folder.c_str());
    delete reader;
    if (usePaths) {
      sandbox.CheckNothingBeside("target");
    } else {
      sandbox.CheckNothingOutside();
    }
    sandbox.Clear();
  }
  return 0;
}
