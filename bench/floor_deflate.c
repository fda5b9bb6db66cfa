/* The floor for building an archive: read every regular file under the given
 * paths and compress it with raw deflate at level 6, nothing else (no
 * archive, no CRC, output discarded). With the codecs the library uses, a
 * file of at most 1 MiB goes to libdeflate in one call and a longer one is
 * streamed through zlib; -z streams everything through zlib, the floor of
 * any zlib-based archiver.
 *
 *   floor_deflate [-z] [-l LEVEL] PATH...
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
#if ZEF_WITH_LIBDEFLATE
#include <libdeflate.h>
#endif

enum { kBufferSize = 1 << 16, kWholeLimit = 1 << 20 };

static z_stream stream;
static unsigned char input[kBufferSize];
static unsigned char output[kBufferSize];
static uint64_t bytes_in;
static uint64_t bytes_out;
static uint64_t files;
static int failed;
static int zlib_only;
#if ZEF_WITH_LIBDEFLATE
static struct libdeflate_compressor* whole;
static unsigned char* whole_in;
static unsigned char* whole_out;
static size_t whole_room;
#endif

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

/* Reads up to kWholeLimit + 1 bytes; when the file ends inside the limit it
 * is compressed in one call and 1 is returned. Otherwise the bytes read go
 * to the zlib stream and 0 is returned. */
static int compress_whole(int fd, const char* path) {
#if ZEF_WITH_LIBDEFLATE
  size_t held = 0;
  for (;;) {
    ssize_t n = read(fd, whole_in + held, kWholeLimit + 1 - held);
    if (n < 0) {
      fprintf(stderr, "floor_deflate: %s: %s\n", path, strerror(errno));
      failed = 1;
      return 1;
    }
    held += (size_t)n;
    if (n == 0 || held > kWholeLimit) break;
  }
  if (held <= kWholeLimit) {
    size_t size = libdeflate_deflate_compress(whole, whole_in, held, whole_out, whole_room);
    if (size == 0) failed = 1;
    bytes_in += held;
    bytes_out += size;
    return 1;
  }
  stream.next_in = whole_in;
  stream.avail_in = (uInt)held;
  bytes_in += held;
  if (drain(Z_NO_FLUSH) != 0) failed = 1;
  return 0;
#else
  (void)fd;
  (void)path;
  return 0;
#endif
}

static void compress_file(const char* path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) {
    fprintf(stderr, "floor_deflate: %s: %s\n", path, strerror(errno));
    failed = 1;
    return;
  }
  if (!zlib_only && compress_whole(fd, path)) {
    close(fd);
    files++;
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
  if (argc > first && strcmp(argv[first], "-z") == 0) {
    zlib_only = 1;
    first++;
  }
  if (argc > first + 1 && strcmp(argv[first], "-l") == 0) {
    level = atoi(argv[first + 1]);
    first += 2;
  }
  if (first >= argc) {
    fprintf(stderr, "usage: floor_deflate [-z] [-l LEVEL] PATH...\n");
    return 2;
  }
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 1;
#if ZEF_WITH_LIBDEFLATE
  whole = libdeflate_alloc_compressor(level);
  whole_room = libdeflate_deflate_compress_bound(whole, kWholeLimit);
  whole_in = malloc(kWholeLimit + 1);
  whole_out = malloc(whole_room);
  if (!whole || !whole_in || !whole_out) return 1;
#else
  zlib_only = 1;
#endif
  for (int i = first; i < argc; i++) {
    if (nftw(argv[i], visit, 64, FTW_PHYS) != 0) {
      fprintf(stderr, "floor_deflate: %s: %s\n", argv[i], strerror(errno));
      failed = 1;
    }
  }
  deflateEnd(&stream);
  fprintf(stderr, "floor_deflate (%s): %llu files, %llu bytes in, %llu bytes out\n",
          zlib_only ? "zlib" : "libdeflate up to 1 MiB, zlib beyond", (unsigned long long)files,
          (unsigned long long)bytes_in, (unsigned long long)bytes_out);
  return failed;
}
