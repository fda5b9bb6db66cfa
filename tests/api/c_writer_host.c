/* A host written in C11 builds an archive through the C writer alone: into
 * the path given, or with "-" into its standard output (a stream that
 * cannot seek). check_c_writer_host.sh reads what it made with the peers.
 * Exit status 0 when every call answered as it should. */
#include <stdio.h>
#include <string.h>

#include "zefarchiver/writer_c.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

static int ToStandardOutput(void* context, const void* data, size_t size) {
  return fwrite(data, 1, size, (FILE*)context) == size ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: c_writer_host ARCHIVE|-\n");
    return 2;
  }
  zef_writer_options options;
  zef_writer_options_init(&options);
  zef_writer* writer = NULL;
  int status;
  if (strcmp(argv[1], "-") == 0) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    status = zef_writer_open_stream(ToStandardOutput, stdout, &options, &writer);
  } else {
    status = zef_writer_open(argv[1], &options, &writer, NULL);
  }
  if (status != ZEF_OK) {
    fprintf(stderr, "open: %s\n", zef_status_text(status));
    return 1;
  }

  static const char kText[] = "text from a C host\n";
  char big[100000];
  for (size_t i = 0; i < sizeof big; ++i) big[i] = (char)('a' + i % 23);
  zef_entry_settings stored;
  zef_entry_settings_init(&stored);
  stored.level = 0;
  stored.has_time = 1;
  stored.time = 1700000000;
  stored.mode = 0600;

  status = zef_writer_add_folder(writer, "docs", NULL);
  if (status == ZEF_OK)
    status = zef_writer_add_bytes(writer, "docs/a.txt", kText, strlen(kText), NULL);
  if (status == ZEF_OK)
    status = zef_writer_add_bytes(writer, "docs/big.txt", big, sizeof big, NULL);
  if (status == ZEF_OK)
    status = zef_writer_add_bytes(writer, "stored.txt", kText, strlen(kText), &stored);
  if (status == ZEF_OK) status = zef_writer_add_link(writer, "docs/link", "a.txt", NULL);
  if (status != ZEF_OK) {
    fprintf(stderr, "add: %s\n", zef_status_text(status));
    zef_writer_abort(writer);
    return 1;
  }
  /* A refused name leaves the writer as it was. */
  if (zef_writer_add_bytes(writer, "../outside", "x", 1, NULL) != ZEF_ERR_NAME) {
    fprintf(stderr, "a name climbing out was not refused\n");
    zef_writer_abort(writer);
    return 1;
  }
  status = zef_writer_close(writer);
  if (status != ZEF_OK) {
    fprintf(stderr, "close: %s\n", zef_status_text(status));
    return 1;
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
