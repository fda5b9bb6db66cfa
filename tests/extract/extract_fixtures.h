// Fixtures for the extraction tests: hand-built ZIP files (also hostile
// ones), the peers that make real archives, and captures of the channels,
// standard input and the time zone.
#ifndef ZEF_TESTS_EXTRACT_EXTRACT_FIXTURES_H
#define ZEF_TESTS_EXTRACT_EXTRACT_FIXTURES_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zef::test {

// 2010-03-05 14:07:10 as a DOS date/time.
constexpr uint32_t kSampleDosTime =
    (30u << 25) | (3u << 21) | (5u << 16) | (14u << 11) | (7u << 5) | 5u;

// One entry of a hand-built archive. By default the local header and the
// central record agree and describe data exactly; the overrides break that.
struct RawEntry {
  std::string name;
  std::string data;  // the uncompressed contents
  bool deflate = false;
  uint16_t flags = 0;
  uint32_t dosDateTime = kSampleDosTime;
  uint32_t externalAttributes = 0100644u << 16;
  std::string extra;
  std::optional<uint16_t> method;            // written instead of 0 or 8
  std::optional<uint32_t> crc32;             // declared CRC
  std::optional<uint32_t> uncompressedSize;  // declared size
  std::optional<std::string> payload;        // the bytes stored as entry data
};

// A ZIP file of the entries, with prefix in front of the first local header
// (offsets are not adjusted, as with a self-extractor stub).
std::string BuildZip(const std::vector<RawEntry>& entries, const std::string& prefix = "");

// Raw deflate data of text (no zlib header).
std::string RawDeflate(const std::string& text);

uint32_t Crc32(const std::string& data);

// Runs a Python program with the zipfile module imported; true on exit 0.
bool RunPython(const std::string& program, std::string* output = nullptr);

// Collects every delivery on the library's two channels while it lives.
class ChannelCapture {
 public:
  ChannelCapture();
  ~ChannelCapture();
  ChannelCapture(const ChannelCapture&) = delete;
  ChannelCapture& operator=(const ChannelCapture&) = delete;

  std::vector<std::string> errors;
  std::vector<std::string> outputs;
  std::string AllErrors() const;
  std::string AllOutputs() const;
};

// Makes standard input read text (or read nothing when closed is set) for
// the lifetime of the object.
class ScopedStdin {
 public:
  explicit ScopedStdin(const std::string& text, bool closed = false);
  ~ScopedStdin();
  ScopedStdin(const ScopedStdin&) = delete;
  ScopedStdin& operator=(const ScopedStdin&) = delete;

 private:
  int saved_ = -1;
  std::string file_;
};

// Permission bits and last-write time of a file.
uint32_t ModeOf(const std::string& path);
int64_t MtimeOf(const std::string& path);

// Every file and folder under root: relative path, then "/" for a folder or
// the contents of a file.
std::vector<std::pair<std::string, std::string>> TreeOf(const std::string& root);

}  // namespace zef::test

#endif
