// A small host of zefarchiver: builds an archive from two files, lists it,
// reads one entry into memory, streams one through the entries interface
// and unpacks the whole archive elsewhere.
//
//   embed_zefarchiver WORKDIR
//
// Everything is written below WORKDIR, which must exist. Exit status 0 when
// every step worked.
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "zefarchiver/zefarchiver.h"

namespace {

int ToStderr(const char* text) {
  std::cerr << "[zefarchiver] " << text;
  return 0;
}

int ToStdout(const char* text) {
  std::cout << text;
  return 0;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Fail(const char* step) {
  std::cerr << "embed_zefarchiver: " << step << " failed\n";
  return false;
}

bool Run(const std::string& work) {
  // All of the library's text goes through these two handlers.
  set_zefarchiver_error_handler(&ToStderr);
  set_zefarchiver_output_handler(&ToStdout);

  const std::string greeting = "Hello from zefarchiver\n";
  const std::string settings = "level=6\nname=example\n";
  if (zefMakeDir((work + "/src/config").c_str()) != 1) return Fail("making the source folder");
  if (!WriteText(work + "/src/hello.txt", greeting) ||
      !WriteText(work + "/src/config/settings.ini", settings)) {
    return Fail("writing the sources");
  }

  // Create: source paths on disk mapped to names inside the archive.
  const std::string archive = work + "/example.zef";
  ZEFEntryMap entries;
  entries[work + "/src/hello.txt"].archiveName = "hello.txt";
  entries[work + "/src/config"].archiveName = "config";
  entries[work + "/src/config/settings.ini"].archiveName = "config/settings.ini";
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  ZEFSourceContext context;
  if (writer->Create(archive.c_str(), entries, context) != 0) return Fail("create");

  // List: the header arrives on the error channel, the rows on the output channel.
  std::unique_ptr<ZEFArchReader> reader(getZipReader());
  if (reader->ListArchive(archive.c_str()) != 0) return Fail("list");

  // Read one entry into memory; the caller releases the buffer with zef_free.
  void* buffer = nullptr;
  if (!ReadOneFileFromZef(archive.c_str(), "hello.txt", &buffer)) return Fail("read");
  const bool same = greeting == static_cast<const char*>(buffer);
  zef_free(buffer);
  if (!same) return Fail("comparing the entry read");

  // The entries interface: sizes and names without a listing, and an
  // entry's data as a stream, its CRC-32 checked at the end.
  zef_archive* entriesArchive = nullptr;
  if (zef_open(archive.c_str(), &entriesArchive, nullptr) != ZEF_OK) return Fail("zef_open");
  std::unique_ptr<zef_archive, void (*)(zef_archive*)> opened(entriesArchive, zef_close);
  const std::string wanted = "CONFIG/settings.ini";  // ASCII letters match in any case
  uint64_t index = 0;
  zef_entry_info info;
  if (zef_locate(entriesArchive, wanted.data(), wanted.size(), &index) != ZEF_OK ||
      zef_entry_info_at(entriesArchive, index, &info) != ZEF_OK ||
      std::string(info.name, info.name_length) != "config/settings.ini" ||
      info.size != settings.size()) {
    return Fail("looking up an entry");
  }
  std::string streamed;
  const auto append = [](void* context, const void* data, size_t size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
    return 0;
  };
  if (zef_entry_write_to(entriesArchive, index, append, &streamed) != ZEF_OK ||
      streamed != settings) {
    return Fail("streaming an entry");
  }

  // Extract everything under WORKDIR/out.
  const std::string out = work + "/out";
  if (reader->ExtractAllTo(archive.c_str(), out.c_str()) != 0) return Fail("extract");
  if (ReadText(out + "/hello.txt") != greeting ||
      ReadText(out + "/config/settings.ini") != settings) {
    return Fail("comparing the extracted files");
  }
  std::cout << "embed_zefarchiver: create, list, read and extract all worked\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: embed_zefarchiver WORKDIR\n";
    return 2;
  }
  return Run(argv[1]) ? 0 : 1;
}
