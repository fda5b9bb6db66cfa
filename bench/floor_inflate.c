/* The floor for unpacking an archive: walk the central directory of a ZIP
 * file and inflate every entry with raw zlib, nothing else (no CRC, no
 * times, no permission bits). With -w DIR the entries are also written as
 * files under DIR, which is the floor for extraction; without it the output
 * is discarded. Inflate is ISA-L's when the library uses it; -z takes zlib's,
 * the floor of any zlib-based tool. Bench input only: the archive is trusted.
 *
 *   floor_inflate [-z] [-w DIR] ARCHIVE
 */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#if ZEF_WITH_ISAL
#include <isa-l/igzip_lib.h>
#endif

enum { kBufferSize = 1 << 16, kEndRecordSize = 22, kCentralSize = 46, kLocalSize = 30 };

static unsigned char input[kBufferSize];
static unsigned char output[kBufferSize];
static z_stream stream;
static uint64_t bytes_out;
static int zlib_only;
#if ZEF_WITH_ISAL
static struct inflate_state isal;
#endif

static unsigned get16(const unsigned char* p) { return p[0] | (unsigned)p[1] << 8; }
static uint32_t get32(const unsigned char* p) { return get16(p) | (uint32_t)get16(p + 2) << 16; }

static int fail(const char* what) {
  fprintf(stderr, "floor_inflate: %s: %s\n", what, errno ? strerror(errno) : "bad archive");
  return 1;
}

static int write_all(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) return -1;
    data += n;
    size -= (size_t)n;
  }
  return 0;
}

/* Creates the folders above path (each '/' in it ends one). */
static void make_parents(char* path) {
  for (char* p = strchr(path + 1, '/'); p; p = strchr(p + 1, '/')) {
    *p = '\0';
    mkdir(path, 0755);
    *p = '/';
  }
}

/* Inflates (method 8) or copies (method 0) size compressed bytes at offset
 * of the archive into fd, or nowhere when fd is -1. */
static int unpack(int archive, off_t offset, uint64_t size, unsigned method, int fd) {
  int rc = Z_OK;
  while (size > 0 && rc != Z_STREAM_END) {
    size_t want = size < kBufferSize ? (size_t)size : kBufferSize;
    ssize_t n = pread(archive, input, want, offset);
    if (n <= 0) return -1;
    offset += n;
    size -= (uint64_t)n;
    if (method == 0) {
      bytes_out += (uint64_t)n;
      if (fd >= 0 && write_all(fd, input, (size_t)n) != 0) return -1;
      continue;
    }
#if ZEF_WITH_ISAL
    if (!zlib_only) {
      isal.next_in = input;
      isal.avail_in = (uint32_t)n;
      do {
        isal.next_out = output;
        isal.avail_out = kBufferSize;
        if (isal_inflate(&isal) < 0) return -1;
        size_t produced = kBufferSize - isal.avail_out;
        bytes_out += produced;
        if (fd >= 0 && write_all(fd, output, produced) != 0) return -1;
      } while (isal.avail_out == 0 && isal.block_state != ISAL_BLOCK_FINISH);
      if (isal.block_state == ISAL_BLOCK_FINISH) rc = Z_STREAM_END;
      continue;
    }
#endif
    stream.next_in = input;
    stream.avail_in = (uInt)n;
    do {
      stream.next_out = output;
      stream.avail_out = kBufferSize;
      rc = inflate(&stream, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return -1;
      size_t produced = kBufferSize - stream.avail_out;
      bytes_out += produced;
      if (fd >= 0 && write_all(fd, output, produced) != 0) return -1;
    } while (stream.avail_out == 0 && rc != Z_STREAM_END);
  }
  inflateReset(&stream);
#if ZEF_WITH_ISAL
  isal_inflate_reset(&isal);
#endif
  return 0;
}

int main(int argc, char** argv) {
  const char* dir = NULL;
  int first = 1;
  if (argc > first && strcmp(argv[first], "-z") == 0) {
    zlib_only = 1;
    first++;
  }
  if (argc > first + 1 && strcmp(argv[first], "-w") == 0) {
    dir = argv[first + 1];
    first += 2;
  }
  if (first + 1 != argc) {
    fprintf(stderr, "usage: floor_inflate [-z] [-w DIR] ARCHIVE\n");
    return 2;
  }
#if ZEF_WITH_ISAL
  isal_inflate_init(&isal);
#else
  zlib_only = 1;
#endif
  int archive = open(argv[first], O_RDONLY);
  if (archive < 0) return fail(argv[first]);
  struct stat st;
  if (fstat(archive, &st) != 0 || st.st_size < kEndRecordSize) return fail(argv[first]);

  /* The end record: searched backwards over the last 64 KiB. */
  size_t tail_size = st.st_size < 65557 ? (size_t)st.st_size : 65557;
  unsigned char* tail = malloc(tail_size);
  if (!tail || pread(archive, tail, tail_size, st.st_size - (off_t)tail_size) != (ssize_t)tail_size)
    return fail("end record");
  const unsigned char* end = NULL;
  for (size_t i = tail_size - kEndRecordSize + 1; i-- > 0;) {
    if (get32(tail + i) == 0x06054b50) {
      end = tail + i;
      break;
    }
  }
  if (!end) return fail("end record");
  uint32_t entries = get16(end + 10);
  uint32_t cd_size = get32(end + 12);
  uint32_t cd_offset = get32(end + 16);
  free(tail);

  unsigned char* cd = malloc(cd_size);
  if (!cd || pread(archive, cd, cd_size, cd_offset) != (ssize_t)cd_size) return fail("directory");
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return fail("zlib");

  char path[8192];
  size_t dir_length = dir ? strlen(dir) : 0;
  if (dir) memcpy(path, dir, dir_length);
  const unsigned char* p = cd;
  int failed = 0;
  for (uint32_t i = 0; i < entries; i++) {
    if (p + kCentralSize > cd + cd_size || get32(p) != 0x02014b50) return fail("directory");
    unsigned method = get16(p + 10);
    uint32_t compressed = get32(p + 20);
    unsigned name_length = get16(p + 28);
    const unsigned char* name = p + kCentralSize;
    uint32_t local = get32(p + 42);
    p += kCentralSize + name_length + get16(p + 30) + get16(p + 32);

    unsigned char header[kLocalSize];
    if (pread(archive, header, kLocalSize, local) != kLocalSize) return fail("local header");
    off_t data = (off_t)local + kLocalSize + get16(header + 26) + get16(header + 28);

    int fd = -1;
    if (dir) {
      if (dir_length + 1 + name_length >= sizeof path) return fail("name too long");
      path[dir_length] = '/';
      memcpy(path + dir_length + 1, name, name_length);
      path[dir_length + 1 + name_length] = '\0';
      make_parents(path);
      if (name_length > 0 && name[name_length - 1] == '/') {
        mkdir(path, 0755);
        continue;
      }
      fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return fail(path);
    }
    if (unpack(archive, data, compressed, method, fd) != 0) failed = fail("entry data");
    if (fd >= 0 && close(fd) != 0) failed = fail(path);
  }
  inflateEnd(&stream);
  free(cd);
  close(archive);
  fprintf(stderr, "floor_inflate (%s): %u entries, %llu bytes out\n", zlib_only ? "zlib" : "ISA-L",
          entries, (unsigned long long)bytes_out);
  return failed;
}
