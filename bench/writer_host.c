/* A host of the C writer for benchmarks: builds an archive of the given
 * files and folders (walked, links not followed) with a thread count and
 * a level, entry names relative to the working folder as given.
 *
 *   writer_host THREADS LEVEL ARCHIVE PATH...
 */
#define _XOPEN_SOURCE 700
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>

#include "zefarchiver/writer_c.h"

static zef_writer* writer;
static int failed;

static int add(const char* path, const struct stat* st, int kind, struct FTW* where) {
  (void)st;
  (void)where;
  if (kind != FTW_F && kind != FTW_D) return 0;
  const char* name = path[0] == '.' && path[1] == '/' ? path + 2 : path;
  const int status = zef_writer_add_file(writer, path, name, NULL);
  if (status != ZEF_OK) {
    fprintf(stderr, "writer_host: %s: %s\n", path, zef_status_text(status));
    failed = 1;
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: writer_host THREADS LEVEL ARCHIVE PATH...\n");
    return 2;
  }
  zef_writer_options options;
  zef_writer_options_init(&options);
  options.threads = (unsigned)strtoul(argv[1], NULL, 10);
  options.level = atoi(argv[2]);
  int status = zef_writer_open(argv[3], &options, &writer, NULL);
  if (status != ZEF_OK) {
    fprintf(stderr, "writer_host: %s: %s\n", argv[3], zef_status_text(status));
    return 1;
  }
  for (int i = 4; i < argc && !failed; i++) nftw(argv[i], add, 64, FTW_PHYS);
  if (failed) {
    zef_writer_abort(writer);
    return 1;
  }
  status = zef_writer_close(writer);
  if (status != ZEF_OK) {
    fprintf(stderr, "writer_host: %s\n", zef_status_text(status));
    return 1;
  }
  return 0;
}
