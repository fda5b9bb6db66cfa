/* A host written in C11 builds, reads and unpacks an archive through the C
 * interface (zefarchiver_c.h) alone, and releases the library's buffers
 * with zef_free and, being on the library's C runtime, with free. Run in a
 * folder of its own: it makes and removes its files there. Exit status 0
 * when every check holds. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zefarchiver/zefarchiver_c.h"

static int failures = 0;

#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

static const char kText[] = "text for a C host\n";

static int WriteText(const char* path, const char* text) {
  FILE* file = fopen(path, "wb");
  if (file == NULL) return 0;
  const size_t size = strlen(text);
  const int written = fwrite(text, 1, size, file) == size;
  return fclose(file) == 0 && written;
}

/* Whether the file at path holds exactly text. */
static int HoldsText(const char* path, const char* text) {
  char contents[256];
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  const size_t size = fread(contents, 1, sizeof contents, file);
  fclose(file);
  return size == strlen(text) && memcmp(contents, text, size) == 0;
}

int main(void) {
  const char* sources[] = {"c_host_source.txt"};
  const char* names[] = {"c_host_copy.txt"};
  remove("c_host.zef");
  remove("c_host_copy.txt");
  remove("c_host_none.zef");
  CHECK(WriteText(sources[0], kText));

  /* A name without '.' gets ".zef", on writing and on reading. */
  CHECK(zefCreateZipFile("c_host", sources, names, 1));
  CHECK(!zefCreateZipFile("c_host_none.zef", sources, names, 0));
  CHECK(fopen("c_host_none.zef", "rb") == NULL);

  void* buffer = NULL;
  CHECK(ReadOneFileFromZef("c_host", names[0], &buffer));
  CHECK(buffer != NULL && strcmp((const char*)buffer, kText) == 0);
  zef_free(buffer);
  zef_free(NULL);

  /* The library and this host share one C runtime, so free works too. */
  buffer = NULL;
  CHECK(ReadOneFileFromZef("c_host.zef", names[0], &buffer));
  CHECK(buffer != NULL && strcmp((const char*)buffer, kText) == 0);
  free(buffer);

  /* A missing entry leaves the caller's pointer as it was; the library's
   * message goes to standard output. */
  zefUseOrvaneOutputFcns();
  void* kept = &failures;
  CHECK(!ReadOneFileFromZef("c_host.zef", "missing.txt", &kept));
  CHECK(kept == &failures);

  CHECK(zefExtractZipFile("c_host.zef"));
  CHECK(HoldsText(names[0], kText));

  /* The entries interface from the same header. */
  zef_archive* archive = NULL;
  CHECK(zef_open("c_host.zef", &archive, NULL) == ZEF_OK);
  CHECK(zef_entry_count(archive) == 1);
  zef_entry_info info;
  CHECK(zef_entry_info_at(archive, 0, &info) == ZEF_OK);
  CHECK(info.size == strlen(kText) && strcmp(info.name, names[0]) == 0);
  zef_close(archive);

  /* Opened with the character set of names without the UTF-8 flag: an
   * ASCII name stays as it is; a set no converter knows is refused. */
  zef_open_options options = {0};
  options.names_charset = "CP437";
  CHECK(zef_open_with_options("c_host.zef", &options, &archive, NULL) == ZEF_OK);
  CHECK(zef_entry_info_at(archive, 0, &info) == ZEF_OK && strcmp(info.name, names[0]) == 0);
  zef_close(archive);
  options.names_charset = "NO-SUCH-CHARSET";
  CHECK(zef_open_with_options("c_host.zef", &options, &archive, NULL) == ZEF_ERR_CHARSET);
  CHECK(archive == NULL);

  remove("c_host.zef");
  remove("c_host_copy.txt");
  remove(sources[0]);
  if (failures != 0) {
    fprintf(stderr, "c host: %d checks failed\n", failures);
    return 1;
  }
  puts("c host: every check held");
  return 0;
}
