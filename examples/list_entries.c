/* A host of zefarchiver written in C: lists the entries of an archive and
 * reads every one through the entries interface, which checks its CRC-32.
 *
 *   list_entries ARCHIVE [ENTRY]
 *
 * Prints one line per entry: size, CRC-32, kind and name; with ENTRY, the
 * bytes of that entry instead. Exit status 0 when every entry read back
 * intact. */
#include <stdio.h>
#include <string.h>

#include "zefarchiver/entries.h"

static int write_to_stdout(void* context, const void* data, size_t size) {
  (void)context;
  return fwrite(data, 1, size, stdout) == size ? 0 : 1;
}

static int print_entry(zef_archive* archive, const char* name) {
  uint64_t index = 0;
  int status = zef_locate(archive, name, strlen(name), &index);
  if (status == ZEF_OK) status = zef_entry_write_to(archive, index, write_to_stdout, NULL);
  if (status != ZEF_OK) {
    fprintf(stderr, "list_entries: %s: %s\n", name, zef_status_text(status));
    return 1;
  }
  return 0;
}

static int list(zef_archive* archive) {
  static const char* const kinds[] = {"file", "folder", "link"};
  char buffer[4096];
  int failed = 0;
  uint64_t i;
  for (i = 0; i < zef_entry_count(archive); ++i) {
    zef_entry_info info;
    uint64_t read = 0;
    size_t count = 0;
    int status = zef_entry_info_at(archive, i, &info);
    if (status != ZEF_OK) {
      fprintf(stderr, "list_entries: entry %llu: %s\n", (unsigned long long)i,
              zef_status_text(status));
      return 1;
    }
    printf("%10llu %08lx %-6s %s\n", (unsigned long long)info.size, (unsigned long)info.crc32,
           kinds[info.kind], info.name);
    /* Read it in small pieces; the last read reports the CRC check. */
    status = zef_entry_open(archive, i);
    while (status == ZEF_OK) {
      status = zef_entry_read(archive, buffer, sizeof buffer, &count);
      read += count;
      if (count == 0) break;
    }
    if (zef_entry_close(archive) != ZEF_OK && status == ZEF_OK) status = ZEF_ERR_CRC;
    if (status != ZEF_OK || read != info.size) {
      fprintf(stderr, "list_entries: %s: %s\n", info.name, zef_status_text(status));
      failed = 1;
    }
  }
  return failed;
}

int main(int argc, char** argv) {
  zef_archive* archive = NULL;
  int system_error = 0;
  int status;
  int result;
  if (argc != 2 && argc != 3) {
    fputs("usage: list_entries ARCHIVE [ENTRY]\n", stderr);
    return 2;
  }
  status = zef_open(argv[1], &archive, &system_error);
  if (status != ZEF_OK) {
    fprintf(stderr, "list_entries: %s: %s\n", argv[1], zef_status_text(status));
    return 1;
  }
  result = argc == 3 ? print_entry(archive, argv[2]) : list(archive);
  zef_close(archive);
  return result;
}
