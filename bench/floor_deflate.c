/* The floor for building an archive: read every regular file under the given
 * paths and compress it with raw deflate at level 6, nothing else (no
 * archive, no CRC, output discarded). No zlib-based archiver can be faster.
 *
 *   floor_deflate [-l LEVEL] PATH...
 */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

enum { kBufferSize = 1 << 16 };

static z_stream stream;
static unsigned char input[kBufferSize];
static unsigned char output[kBufferSize];
static uint64_t bytes_in;
static uint64_t bytes_out;
static uint64_t files;
static int failed;

static int drain(int flush) {
  do {
    stream.next_out = output;
    stream.avail_out = kBufferSize;
    int rc = deflate(&stream, flush);
    if (rc == Z_STREAM_ERROR) return -1;
    bytes_out += kBufferSize - stream.avail_out;
  } while (stream.avail_out == 0);
  return 0;
}

static void compress_file(const char* path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) {
    fprintf(stderr, "floor_deflate: %s: %s\n", path, strerror(errno));
    failed = 1;
    return;
  }
  for (;;) {
    ssize_t n = read(fd, input, kBufferSize);
    if (n < 0) {
      fprintf(stderr, "floor_deflate: %s: %s\n", path, strerror(errno));
      failed = 1;
      break;
    }
    stream.next_in = input;
    stream.avail_in = (uInt)n;
    bytes_in += (uint64_t)n;
    if (drain(n == 0 ? Z_FINISH : Z_NO_FLUSH) != 0) failed = 1;
    if (n == 0) break;
  }
  close(fd);
  deflateReset(&stream);
  files++;
}

static int visit(const char* path, const struct stat* st, int type, struct FTW* ftw) {
  (void)st;
  (void)ftw;
  if (type == FTW_F) compress_file(path);
  return 0;
}

int main(int argc, char** argv) {
  int level = 6;
  int first = 1;
  if (argc > 2 && strcmp(argv[1], "-l") == 0) {
    level = atoi(argv[2]);
    first = 3;
  }
  if (first >= argc) {
    fprintf(stderr, "usage: floor_deflate [-l LEVEL] PATH...\n");
    return 2;
  }
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 1;
  for (int i = first; i < argc; i++) {
    if (nftw(argv[i], visit, 64, FTW_PHYS) != 0) {
      fprintf(stderr, "floor_deflate: %s: %s\n", argv[i], strerror(errno));
      failed = 1;
    }
  }
  deflateEnd(&stream);
  fprintf(stderr, "floor_deflate: %llu files, %llu bytes in, %llu bytes out\n",
          (unsigned long long)files, (unsigned long long)bytes_in, (unsigned long long)bytes_out);
  return failed;
}
