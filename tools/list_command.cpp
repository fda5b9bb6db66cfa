// zef list: the entries as unzip -l (or, with -v, unzip -v) shows them; with
// --rows the library's own listing, header and rows, unchanged.
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "archive_access.h"
#include "channels.h"
#include "commands.h"
#include "entry_text.h"
#include "platform/host_process.h"
#include "zefarchiver/zefarchiver.h"

namespace zef::tool {
namespace {

// Serves both channels of the capture in ListRows. Flushing after each piece keeps the rows in
// order with anything written to standard error.
void PrintToStdout(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int ListRows(const CommandLine& line) {
  std::unique_ptr<ZEFArchReader> reader(getZipReader());
  if (reader->Open(line.archive.c_str(), true, true) != 0) return 1;
  // The outcome is judged by the error texts: the run fails if their count has risen by the time
  // Close is done, so the baseline is taken after the open.
  const size_t errorsBefore = ErrorTextCount();
  {
    // The library sends the header on the error channel; it belongs with the rows.
    ListingCapture capture(PrintToStdout, PrintToStdout);
    reader->List(false);
  }
  reader->Close();
  return ErrorTextCount() == errorsBefore ? 0 : 1;
}

// Method names as unzip -v prints them.
std::string MethodText(const zef_entry_info& info) {
  if (info.method == 0) return "Stored";
  if (info.method == 8) {
    static const char* const kDeflate[] = {"Defl:N", "Defl:X", "Defl:F", "Defl:S"};
    // Bits 1 and 2 of the flags give the index: flags 2 selects "Defl:X", flags 6 "Defl:S".
    return kDeflate[(info.flags >> 1) & 3];
  }
  char text[16];
  std::snprintf(text, sizeof text, "Unk:%03u", static_cast<unsigned>(info.method));
  return text;
}

// The space saved, as unzip -v rounds it: " 75%", "-3%".
std::string SavingText(uint64_t size, uint64_t compressed) {
  // Worked out in thousandths first, then rounded to percent. An empty entry stays at 0, which
  // also avoids a division by zero.
  int64_t permille = 0;
  if (size != 0) {
    // The smaller is taken from the larger, as the unsigned result would wrap for an entry that
    // grew; the sign is put back below.
    const uint64_t difference = size >= compressed ? size - compressed : compressed - size;
    // Large sizes are divided first, so that the product cannot overflow.
    const uint64_t value = size > 2000000 ? (difference + size / 2000) / (size / 1000)
                                          : (1000 * difference + size / 2) / size;
    permille = size >= compressed ? static_cast<int64_t>(value) : -static_cast<int64_t>(value);
  }
  // Rounds the magnitude, halves away from zero: 200 bytes stored as 206 give -30 and so "-3%".
  // Rounding twice can carry: 10000 down to 2554 saves 74.46 percent, becomes 745 and prints
  // "75%".
  const int64_t percent = permille < 0 ? -((-permille + 5) / 10) : (permille + 5) / 10;
  return std::to_string(percent) + "%";
}

// The entry's own UTC time in the local time zone, where it carries one,
// as unzip shows it; otherwise the DOS fields stay.
void LocalTimeOf(const zef_entry_info& info, unsigned& year, unsigned& month, unsigned& day,
                 unsigned& hour, unsigned& minute) {
  if (!info.has_utc_time) return;
  const std::time_t seconds = static_cast<std::time_t>(info.utc_time);
  std::tm fields;
  // The DOS fields also stay when the time does not fit time_t or cannot be converted. The outputs
  // are written only past this point, so they are replaced all together or not at all.
  if (seconds != info.utc_time || !LocalTimeFields(seconds, fields)) return;
  // tm_year counts from 1900 and tm_mon from 0: 124 and 4 mean May 2024.
  year = static_cast<unsigned>(fields.tm_year + 1900);
  month = static_cast<unsigned>(fields.tm_mon + 1);
  day = static_cast<unsigned>(fields.tm_mday);
  hour = static_cast<unsigned>(fields.tm_hour);
  minute = static_cast<unsigned>(fields.tm_min);
}

std::string FilesText(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

}  // namespace

int RunList(const CommandLine& line) {
  if (line.rows) return ListRows(line);
  OpenedArchive archive(line.archive, line.namesCharset);
  if (!archive) return 1;

  std::printf("Archive:  %s\n", DisplayName(line.archive).c_str());
  if (line.verbose) {
    std::printf(
        " Length   Method    Size  Cmpr    Date    Time   CRC-32   Mode        Name\n"
        "--------  ------  ------- ---- ---------- ----- --------  ----------  ----\n");
  } else {
    std::printf("  Length      Date    Time    Name\n---------  ---------- -----   ----\n");
  }
  uint64_t totalSize = 0;
  uint64_t totalCompressed = 0;
  uint64_t listed = 0;
  int result = 0;
  std::string row;
  for (uint64_t i = 0; i < archive.EntryCount(); ++i) {
    zef_entry_info info;
    const int status = zef_entry_info_at(archive.get(), i, &info);
    if (status != ZEF_OK) {
      std::fflush(stdout);
      std::fprintf(stderr, "zef: %s: entry %" PRIu64 ": %s\n", DisplayName(line.archive).c_str(),
                   i + 1, zef_status_text(status));
      result = 1;
      break;
    }
    if (!info.name_in_code_page) {
      // Shown with '?' it would name no entry: said apart, as extraction
      // refuses it.
      std::fflush(stdout);
      std::fprintf(stderr, "zef: %s: '%s': the name has characters the code page lacks\n",
                   DisplayName(line.archive).c_str(),
                   DisplayName(info.name, info.name_length).c_str());
      result = 1;
      continue;
    }
    unsigned year = info.year, month = info.month, day = info.day;
    unsigned hour = info.hour, minute = info.minute;
    LocalTimeOf(info, year, month, day, hour, minute);
    const std::string date = DateText(year, month, day);
    const std::string time = TimeText(hour, minute);
    if (line.verbose) {
      const std::string name = DisplayName(info.name, info.name_length);
      // What extraction will give, not what the archive says.
      const std::string mode = ModeText(info.extracted_mode);
      std::printf("%8" PRIu64 "  %-6s %8" PRIu64 " %4s %s %s %08" PRIx32 "  %s  %s\n", info.size,
                  MethodText(info).c_str(), info.compressed_size,
                  SavingText(info.size, info.compressed_size).c_str(), date.c_str(), time.c_str(),
                  info.crc32, mode.c_str(), name.c_str());
    } else {
      // As "%9" PRIu64 "  %s %s   %s\n" gives it, without printf's parsing
      // of the format at every row (a tenth of a long listing's time).
      row.clear();
      AppendNumber(row, info.size, 9, ' ');
      row.append("  ").append(date).append(" ").append(time).append("   ");
      AppendDisplayName(row, info.name, info.name_length);
      row += '\n';
      std::fwrite(row.data(), 1, row.size(), stdout);
    }
    totalSize += info.size;
    totalCompressed += info.compressed_size;
    ++listed;
  }
  if (line.verbose) {
    std::printf(
        "--------          -------  ---                                        -------\n"
        "%8" PRIu64 "         %8" PRIu64 " %4s                                        %s\n",
        totalSize, totalCompressed, SavingText(totalSize, totalCompressed).c_str(),
        FilesText(listed).c_str());
  } else {
    std::printf("---------                     -------\n%9" PRIu64 "                     %s\n",
                totalSize, FilesText(listed).c_str());
  }
  return std::fflush(stdout) == 0 ? result : 1;
}

}  // namespace zef::tool
