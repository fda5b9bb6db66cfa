/* Deterministic benchmark corpora: the same seed gives the same bytes on
 * every run and every machine.
 *
 *   gen_corpus text   FILE BYTES SEED   word-like text, compresses about 3:1
 *   gen_corpus random FILE BYTES SEED   incompressible bytes
 *   gen_corpus mixed  FILE BYTES SEED   blocks of text, random, runs, tables
 *                                       and repeats, as real data mixes them
 *   gen_corpus tree   DIR COUNT MAXBYTES SEED
 *                                       COUNT files of 0..MAXBYTES bytes in
 *                                       nested folders (20 x 10 x files)
 */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

/* Fills files with pseudo-random data of chosen kinds, drawing every choice from this one 64-bit
   state. main seeds it, builds the word table, then hands over to write_stream for a single file
   or write_tree for a folder of files. Both fill a buffer through the fill functions and write it
   out. Since all draws share one sequence, adding, removing or reordering a draw changes
   everything generated after it for a given seed. */
static uint64_t rng_state;

/* Steps the state by a fixed odd constant and mixes a copy of it, so the state itself stays a
   plain counter. The unsigned arithmetic wraps modulo 2^64, which makes the result the same on
   every machine. */
static uint64_t next_random(void) {
  /* splitmix64 */
  uint64_t z = (rng_state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

/* Gives 0 to limit - 1 and takes exactly one draw; limit must not be zero. */
static uint32_t random_below(uint32_t limit) { return (uint32_t)(next_random() % limit); }

enum { kWordCount = 4096 };
/* A word has at most four syllables of at most three letters, so 12 bytes and the terminator fit
   in 16. A longer syllable or a fifth part needs this size checked again. */
static char words[kWordCount][16];
static size_t word_lengths[kWordCount];

/* Consumes random draws, so it has to run after seeding and before any text is filled. One seed
   therefore gives the same vocabulary in every mode. Duplicate words are possible and harmless. */
static void make_words(void) {
  static const char* const syllables[] = {"ka", "to",  "re", "mi",  "su",  "ne", "lo",  "da",
                                          "in", "or",  "an", "est", "ion", "er", "th",  "qu",
                                          "pr", "str", "ed", "ing", "al",  "co", "ver", "un"};
  const uint32_t syllable_count = (uint32_t)(sizeof syllables / sizeof syllables[0]);
  for (int i = 0; i < kWordCount; i++) {
    uint32_t parts = 1 + random_below(4);
    size_t length = 0;
    for (uint32_t p = 0; p < parts; p++) {
      const char* s = syllables[random_below(syllable_count)];
      size_t n = strlen(s);
      memcpy(words[i] + length, s, n);
      length += n;
    }
    words[i][length] = '\0';
    word_lengths[i] = length;
  }
}

/* Frequent words are picked far more often than rare ones (roughly Zipf). */
static const char* pick_word(size_t* length) {
  uint32_t r = random_below(kWordCount);
  /* Cubes the draw and scales it back to the table: r = 2048 gives 1024, then 512, so half of all
     draws land below index 512. Index 0 alone takes the 256 draws below 256. The 64-bit cast keeps
     the products from overflowing. */
  uint32_t index = (uint32_t)(((uint64_t)r * r / kWordCount) * r / kWordCount);
  *length = word_lengths[index];
  return words[index];
}

/* Fills exactly size bytes, cutting the last word short if need be. The line count starts afresh
   on each call. */
static void fill_text(unsigned char* out, size_t size) {
  size_t pos = 0;
  size_t line = 0;
  while (pos < size) {
    size_t length;
    const char* w = pick_word(&length);
    for (size_t i = 0; i < length && pos < size; i++) out[pos++] = (unsigned char)w[i];
    line += length + 1;
    if (pos < size) {
      uint32_t r = random_below(16);
      /* A newline replaces the separator once the line passes 72 characters. Otherwise 1 in 16
         separators is a comma, 1 in 16 a full stop and the rest spaces. */
      out[pos++] = line > 72 ? '\n' : (r == 0 ? ',' : (r == 1 ? '.' : ' '));
      if (line > 72) line = 0;
    }
  }
}

static void fill_random(unsigned char* out, size_t size) {
  size_t pos = 0;
  while (pos < size) {
    uint64_t v = next_random();
    /* Takes bytes from the low end by shifting, not by copying memory, so byte order does not
       affect the file. */
    for (int i = 0; i < 8 && pos < size; i++, v >>= 8) out[pos++] = (unsigned char)v;
  }
}

/* Records of little-endian counters and small deltas, like tables or
 * object files. */
static void fill_table(unsigned char* out, size_t size) {
  uint32_t counter = random_below(1000);
  size_t pos = 0;
  while (pos < size) {
    counter += 1 + random_below(8);
    unsigned char record[16];
    /* Low byte first: a counter of 1000 is stored as E8 03 00 00. Of the other 12 bytes only 4 and
       8 are set, the rest stay zero. */
    for (int i = 0; i < 4; i++) record[i] = (unsigned char)(counter >> (8 * i));
    uint32_t flags = random_below(4);
    memset(record + 4, 0, 12);
    record[4] = (unsigned char)flags;
    record[8] = (unsigned char)random_below(256);
    for (int i = 0; i < 16 && pos < size; i++) out[pos++] = record[i];
  }
}

static void fill_runs(unsigned char* out, size_t size) {
  size_t pos = 0;
  while (pos < size) {
    size_t run = 1 + random_below(4096);
    /* About three runs in four are zeros; the others repeat one random byte. */
    unsigned char value = random_below(4) == 0 ? (unsigned char)random_below(256) : 0;
    for (size_t i = 0; i < run && pos < size; i++) out[pos++] = value;
  }
}

static int write_all(FILE* f, const unsigned char* data, size_t size) {
  return fwrite(data, 1, size, f) == size ? 0 : -1;
}

enum Kind { kText, kRandom, kMixed };

static int write_stream(const char* path, uint64_t size, enum Kind kind) {
  FILE* f = fopen(path, "wb");
  if (!f) {
    fprintf(stderr, "gen_corpus: %s: %s\n", path, strerror(errno));
    return 1;
  }
  enum { kBlock = 1 << 20 };
  unsigned char* block = malloc(kBlock);
  unsigned char* previous = malloc(kBlock);
  int have_previous = 0;
  /* If either allocation fails the loop is skipped, and the shared cleanup below still closes the
     file and frees what was obtained. */
  int status = (block && previous) ? 0 : 1;
  uint64_t written = 0;
  while (status == 0 && written < size) {
    size_t n = (size_t)(size - written < kBlock ? size - written : kBlock);
    if (kind == kText) {
      fill_text(block, n);
    } else if (kind == kRandom) {
      fill_random(block, n);
    } else {
      /* Pieces of 16 KiB to 512 KiB of one kind each. */
      size_t pos = 0;
      while (pos < n) {
        /* The size is 16384 to 524287 bytes, then cut to what is left of the block, so the last
           piece can be shorter than 16 KiB. */
        size_t piece = 16384 + random_below(512 * 1024 - 16384);
        if (piece > n - pos) piece = n - pos;
        /* Out of ten draws, four give text, two random bytes, two tables, one runs and one a
           repeat. In the first block there is nothing to repeat, so that draw gives runs as well. */
        uint32_t which = random_below(10);
        if (which < 4) {
          fill_text(block + pos, piece);
        } else if (which < 6) {
          fill_random(block + pos, piece);
        } else if (which < 8) {
          fill_table(block + pos, piece);
        } else if (which < 9 || !have_previous) {
          fill_runs(block + pos, piece);
        } else {
          /* Copies from the start of the previous block, so the match lies at least 1 MiB back,
             beyond deflate's 32 KiB window. The source is complete because only the final block
             can be shorter than 1 MiB. */
          memcpy(block + pos, previous, piece); /* a repeat, far back */
        }
        pos += piece;
      }
      memcpy(previous, block, n);
      have_previous = 1;
    }
    if (write_all(f, block, n) != 0) status = 1;
    written += n;
  }
  free(block);
  free(previous);
  /* Buffered data may reach the disk only here, so a failed close counts as a failed write. */
  if (fclose(f) != 0) status = 1;
  if (status != 0) fprintf(stderr, "gen_corpus: failed to write %s\n", path);
  return status;
}

static int make_dir(const char* path) {
  /* An existing path is accepted because write_tree asks for the same folders again and again.
     Only one level is made, so parents must come first. */
  if (mkdir(path, 0755) == 0 || errno == EEXIST) return 0;
  fprintf(stderr, "gen_corpus: mkdir %s: %s\n", path, strerror(errno));
  return 1;
}

static int write_tree(const char* dir, uint32_t count, uint32_t max_bytes) {
  /* The extra byte matches the size range, which includes max_bytes itself, and keeps the request
     above zero when max_bytes is 0. */
  unsigned char* data = malloc(max_bytes + 1u);
  if (!data || make_dir(dir) != 0) return 1;
  char path[4096];
  int status = 0;
  for (uint32_t i = 0; i < count && status == 0; i++) {
    uint32_t top = i % 20;
    /* File 47 goes to dir07/sub2/file00047.dat: 47 % 20 is 7 and 47 / 20 is 2. The folder pattern
       repeats every 200 files. */
    uint32_t middle = (i / 20) % 10;
    snprintf(path, sizeof path, "%s/dir%02u", dir, top);
    status |= make_dir(path);
    snprintf(path, sizeof path, "%s/dir%02u/sub%u", dir, top, middle);
    status |= make_dir(path);
    snprintf(path, sizeof path, "%s/dir%02u/sub%u/file%05u.dat", dir, top, middle, i);
    uint32_t size = random_below(max_bytes + 1u);
    /* Of twenty draws, 14 give text, three tables and three random bytes. */
    uint32_t which = random_below(20);
    if (which < 14) {
      fill_text(data, size);
    } else if (which < 17) {
      fill_table(data, size);
    } else {
      fill_random(data, size);
    }
    FILE* f = fopen(path, "wb");
    if (!f || write_all(f, data, size) != 0) status = 1;
    if (f && fclose(f) != 0) status = 1;
    if (status) fprintf(stderr, "gen_corpus: failed to write %s\n", path);
  }
  free(data);
  return status;
}

static int usage(void) {
  fprintf(stderr,
          "usage: gen_corpus text|random|mixed FILE BYTES SEED\n"
          "       gen_corpus tree DIR COUNT MAXBYTES SEED\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 5) return usage();
  const char* what = argv[1];
  if (strcmp(what, "tree") == 0) {
    if (argc != 6) return usage();
    rng_state = strtoull(argv[5], NULL, 10);
    make_words();
    return write_tree(argv[2], (uint32_t)strtoul(argv[3], NULL, 10),
                      (uint32_t)strtoul(argv[4], NULL, 10));
  }
  if (argc != 5) return usage();
  rng_state = strtoull(argv[4], NULL, 10);
  /* Must follow the seeding above, as the words are drawn from the same sequence. */
  make_words();
  uint64_t size = strtoull(argv[3], NULL, 10);
  if (strcmp(what, "text") == 0) return write_stream(argv[2], size, kText);
  if (strcmp(what, "random") == 0) return write_stream(argv[2], size, kRandom);
  if (strcmp(what, "mixed") == 0) return write_stream(argv[2], size, kMixed);
  return usage();
}
