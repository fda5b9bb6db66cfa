// zef cat: one entry's bytes on standard output, exactly, as they are read
// through the entries interface; its CRC-32 is checked at the end.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive_access.h"
#include "commands.h"
#include "platform/host_process.h"

namespace zef::tool {
namespace {

struct Output {
  int error = 0;  // errno of the failed write
};

// Every piece goes out at once: a reader at the other end of a pipe sees
// the first bytes while the rest is still being inflated.
int WritePiece(void* context, const void* data, size_t size) {
  if (std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0) return 0;
  static_cast<Output*>(context)->error = errno;
  return 1;
}

}  // namespace

int RunCat(const CommandLine& line) {
  const std::string& entry = line.operands.front();
  OpenedArchive archive(line.archive, line.namesCharset);
  if (!archive) return 1;
  uint64_t index = 0;
  int status = zef_locate(archive.get(), entry.data(), entry.size(), &index);
  if (status != ZEF_OK) {
    ReportEntry(archive, entry, zef_status_text(status));
    return 1;
  }
  SetStandardOutputBinary();
  Output output;
  status = zef_entry_write_to(archive.get(), index, WritePiece, &output);
  if (status == ZEF_ERR_STOPPED) {
    std::fprintf(stderr, "zef: cannot write to standard output: %s\n", std::strerror(output.error));
    return 1;
  }
  if (status != ZEF_OK) {
    zef_entry_info info;
    const bool known = zef_entry_info_at(archive.get(), index, &info) == ZEF_OK;
    if (known) {
      ReportEntryFailure(archive, entry, status, info);
    } else {
      ReportEntry(archive, entry, zef_status_text(status));
    }
    return 1;
  }
  return 0;
}

}  // namespace zef::tool
