#include "extract/extract_fixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "support/test_support.h"
#include "zefarchiver/handlers.h"

namespace zef::test {
namespace {

void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

ChannelCapture* current_capture = nullptr;

int Discard(const char*) { return 0; }

}  // namespace

uint32_t Crc32(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string RawDeflate(const std::string& text) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string BuildZip(const std::vector<RawEntry>& entries, const std::string& prefix) {
  std::string body;
  std::string central;
  for (const RawEntry& e : entries) {
    const std::string payload = e.payload ? *e.payload : (e.deflate ? RawDeflate(e.data) : e.data);
    const uint32_t method = e.method ? *e.method : (e.deflate ? 8u : 0u);
    const uint32_t crc = e.crc32 ? *e.crc32 : Crc32(e.data);
    const uint32_t size =
        e.uncompressedSize ? *e.uncompressedSize : static_cast<uint32_t>(e.data.size());
    const uint32_t offset = static_cast<uint32_t>(body.size());
    Put32(body, 0x04034B50);
    Put16(body, 20);
    Put16(body, e.flags);
    Put16(body, method);
    Put32(body, e.dosDateTime);
    Put32(body, crc);
    Put32(body, static_cast<uint32_t>(payload.size()));
    Put32(body, size);
    Put16(body, static_cast<uint32_t>(e.name.size()));
    Put16(body, 0);
    body += e.name;
    body += payload;

    Put32(central, 0x02014B50);
    Put16(central, 0x0314);
    Put16(central, 20);
    Put16(central, e.flags);
    Put16(central, method);
    Put32(central, e.dosDateTime);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(payload.size()));
    Put32(central, size);
    Put16(central, static_cast<uint32_t>(e.name.size()));
    Put16(central, static_cast<uint32_t>(e.extra.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, e.externalAttributes);
    Put32(central, offset);
    central += e.name;
    central += e.extra;
  }
  std::string zip = prefix + body;
  const uint32_t centralOffset = static_cast<uint32_t>(body.size());
  zip += central;
  Put32(zip, 0x06054B50);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, static_cast<uint32_t>(entries.size()));
  Put16(zip, static_cast<uint32_t>(entries.size()));
  Put32(zip, static_cast<uint32_t>(central.size()));
  Put32(zip, centralOffset);
  Put16(zip, 0);
  return zip;
}

bool RunPython(const std::string& program, std::string* output) {
  TempDir dir;
  WriteFile(dir / "make.py", "import os, sys, zipfile\n" + program);
  const CommandResult result = RunCommand("python3 " + ShellQuote(dir / "make.py"));
  if (output != nullptr) *output = result.output;
  return result.exitCode == 0;
}

ChannelCapture::ChannelCapture() {
  current_capture = this;
  set_zefarchiver_error_handler([](const char* text) {
    if (current_capture != nullptr) current_capture->errors.emplace_back(text);
    return 0;
  });
  set_zefarchiver_output_handler([](const char* text) {
    if (current_capture != nullptr) current_capture->outputs.emplace_back(text);
    return 0;
  });
}

ChannelCapture::~ChannelCapture() {
  set_zefarchiver_error_handler(&Discard);
  set_zefarchiver_output_handler(&Discard);
  current_capture = nullptr;
}

std::string ChannelCapture::AllErrors() const {
  std::string all;
  for (const std::string& text : errors) all += text;
  return all;
}

std::string ChannelCapture::AllOutputs() const {
  std::string all;
  for (const std::string& text : outputs) all += text;
  return all;
}

ScopedStdin::ScopedStdin(const std::string& text, bool closed) {
  std::fflush(stdin);
  saved_ = dup(STDIN_FILENO);
  if (closed) {
    close(STDIN_FILENO);
  } else {
    char pattern[] = "/tmp/zefstdin-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) throw std::runtime_error("mkstemp");
    file_ = pattern;
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      throw std::runtime_error("write");
    lseek(fd, 0, SEEK_SET);
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
  clearerr(stdin);
}

ScopedStdin::~ScopedStdin() {
  // Drop what the stream read ahead from the replaced input.
  std::fseek(stdin, 0, SEEK_END);
  dup2(saved_, STDIN_FILENO);
  close(saved_);
  clearerr(stdin);
  if (!file_.empty()) unlink(file_.c_str());
}

uint32_t ModeOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return 0xFFFFFFFF;
  return info.st_mode & 07777;
}

int64_t MtimeOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return -1;
  return info.st_mtime;
}

std::vector<std::pair<std::string, std::string>> TreeOf(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string relative = std::filesystem::relative(item.path(), root).string();
    if (item.is_directory()) {
      tree.emplace_back(relative, "/");
    } else {
      tree.emplace_back(relative, ReadFile(item.path().string()));
    }
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

}  // namespace zef::test
