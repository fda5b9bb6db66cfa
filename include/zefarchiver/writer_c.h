/* The C writer: builds an archive entry by entry, for hosts written in C or
 * C++ (and any host that calls C functions: ctypes, P/Invoke). It prints
 * nothing: every function answers a status (ZEF_OK or a negative ZEF_ERR_
 * value of entries.h, put into words by zef_status_text).
 *
 *   zef_writer_options options;
 *   zef_writer_options_init(&options);
 *   zef_writer* writer;
 *   int status = zef_writer_open("app.zip", &options, &writer, NULL);
 *   if (status != ZEF_OK) { puts(zef_status_text(status)); return; }
 *   status = zef_writer_add_file(writer, "build/app.bin", "bin/app.bin", NULL);
 *   if (status == ZEF_OK) status = zef_writer_add_bytes(writer, "VERSION", "1.0\n", 4, NULL);
 *   if (status == ZEF_OK) status = zef_writer_close(writer);
 *   else zef_writer_abort(writer);
 *
 * An archive built into a path is written to a new file beside it and takes
 * the path's name only when zef_writer_close succeeds: until then, and
 * after zef_writer_abort or a failed close, a file that was there stays as
 * it was and nothing new is left. An archive built into a stream
 * (zef_writer_open_stream) is handed out as it is made, never going back:
 * each entry's CRC and sizes follow its data in a data descriptor.
 *
 * The writer is used by one thread at a time. With options.threads other
 * than 1 it compresses on threads of its own: each entry's data is cut into
 * blocks of 1 MiB, compressed on those threads and written in the order the
 * entries were given, so that the archive's bytes are the same for every
 * thread count (a build with one thread makes the same file as one with
 * eight). Sources are read and the archive written on the caller's thread;
 * callbacks come on it too. An entry's data may then still be compressed or
 * written when the call that added it has answered: a failure there is
 * answered by a later call or by zef_writer_close, and options.failed names
 * the entry. Memory stays within 2 MiB, or about 2.5 MiB for each thread and
 * 4 MiB more with threads (full-size blocks of 1 MiB, two more than the
 * threads, and four small ones of 64 KiB per thread, for entries expected
 * to be small), plus up to 1 MiB of codec state per thread, the central
 * directory (about 60 bytes and the name for each entry) and the set of
 * names added. */
#ifndef ZEFARCHIVER_WRITER_C_H
#define ZEFARCHIVER_WRITER_C_H

#include <stddef.h>
#include <stdint.h>

#include "zefarchiver/entries.h"
#include "zefarchiver/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An archive being built; made by zef_writer_open or zef_writer_open_stream,
 * released by zef_writer_close or zef_writer_abort. */
typedef struct zef_writer zef_writer;

typedef struct zef_writer_options {
  /* 0 stores the data; 1 (fastest) to 9 (smallest) deflate it. Default 6. */
  int level;
  /* Non-zero: each entry that has a time also records it in UTC (the
   * extended timestamp field that Info-ZIP writes), so that it comes back
   * right in any time zone; the DOS time of every entry is local time.
   * Default 1. */
  int utc_times;
  /* Non-zero: zef_writer_add_file stores a symbolic link as a link (its
   * target as data, the link type in its mode) instead of the file it
   * points to. Default 0. */
  int store_links;
  /* Non-zero: zef_writer_open answers ZEF_ERR_EXISTS when something is
   * under the path already. Default 0 (it is replaced at close). */
  int keep_existing;
  /* Threads that compress: 1 (the default) compresses on the caller's
   * thread and starts none; 0 one for each core; at most 64 are used. The
   * archive is the same whatever the number. */
  unsigned threads;
  /* When not null: called after each piece of an entry's data is taken,
   * with the entry's name and the bytes of it taken so far. */
  void (*progress)(void* context, const char* name, uint64_t bytes_done);
  void* context; /* handed to progress and failed */
  /* When not null: called once, before the call that found it answers,
   * with the name of the first entry (in the order given) whose data could
   * not be read, compressed or written, and that call's status. */
  void (*failed)(void* context, const char* name, int status);
  /* Non-zero: when the folder of the path takes no new file but the file
   * under the path may be written, zef_writer_open writes the archive into
   * that file itself, which a failed or aborted build leaves empty. Default
   * 0 (ZEF_ERR_WRITE). */
  int rewrite_in_place;
  /* When not null: after each call that fails with ZEF_ERR_CANNOT_OPEN,
   * ZEF_ERR_READ or ZEF_ERR_WRITE, the operating system's error number
   * behind it (0 when none is known); 0 after every other call. */
  int* system_error;
  /* Non-zero: besides its status, each failure to open the archive, to open
   * or read a source, to write or close the archive, and running out of
   * memory is told on the library's error channel (the handler a C++ host
   * sets with set_zefarchiver_error_handler), in the catalog's words and
   * the user's language, as the C++ writer tells them. Default 0: nothing
   * is told. */
  int report_messages;
} zef_writer_options;

/* What one entry gets other than the writer's settings; every function that
 * takes it also takes null (all defaults). */
typedef struct zef_entry_settings {
  int level;     /* -1: the writer's level; 0 to 9 as in zef_writer_options */
  int has_time;  /* non-zero: the entry is dated time; else the source's time
                  * (zef_writer_add_file) or the time of the call */
  int64_t time;  /* seconds since 1970-01-01 UTC */
  uint32_t mode; /* permission bits (07777): 0 takes the source's
                  * (zef_writer_add_file), else 0644 for data, 0755 for
                  * folders, 0777 for links */
} zef_entry_settings;

/* The default options: level 6, UTC times on, links followed, an existing
 * file replaced, one thread, no progress, no rewriting in place, no error
 * number, no messages. */
ZEF_API void zef_writer_options_init(zef_writer_options* options);

/* Fills *settings with the defaults (level -1, no time, mode 0). */
ZEF_API void zef_entry_settings_init(zef_entry_settings* settings);

/* Starts an archive that will take the name path (exactly as given: no
 * suffix is added). A device or a pipe under path is written in place.
 * ZEF_OK and *writer set; otherwise *writer is null and the status is
 * ZEF_ERR_EXISTS (options.keep_existing), ZEF_ERR_IS_FOLDER, ZEF_ERR_WRITE
 * (the folder takes no new file, or the file may not be replaced),
 * ZEF_ERR_NO_MEMORY or ZEF_ERR_ARGUMENT (null path or writer, a level out
 * of range). options may be null (the defaults). When system_error is not
 * null it receives the operating system's error number behind
 * ZEF_ERR_WRITE (0 when none is known), and 0 otherwise. */
ZEF_API int zef_writer_open(const char* path, const zef_writer_options* options,
                            zef_writer** writer, int* system_error);

/* Starts an archive handed to write as it is made, in order, in pieces of
 * at most 64 KiB; write answers 0 to go on, anything else to stop (the call
 * that was writing then answers ZEF_ERR_STOPPED, and the archive is
 * incomplete). ZEF_OK, ZEF_ERR_NO_MEMORY, ZEF_ERR_ARGUMENT. */
ZEF_API int zef_writer_open_stream(zef_write_function write, void* context,
                                   const zef_writer_options* options, zef_writer** writer);

/* Adds the file, folder or (with options.store_links) symbolic link at
 * source_path under name (a folder's name gets a final '/'). The entry
 * takes the source's time and permission bits unless settings say
 * otherwise; a source whose name ends in .com, .bat, .exe, .dll, .cmd or
 * .btm (any case) also gets the execute bits. A folder adds only its own entry, not what it holds.
 * ZEF_OK; ZEF_ERR_SOURCE_CHANGED when the file's size or time changed while
 * it was read (the entry holds what was read, and its CRC matches that:
 * the archive stays whole); failures that add nothing and leave the writer
 * as it was: ZEF_ERR_NO_FILE, ZEF_ERR_CANNOT_OPEN, ZEF_ERR_SOURCE_KIND (a
 * device, pipe or socket), ZEF_ERR_NAME, ZEF_ERR_NAME_TAKEN,
 * ZEF_ERR_ARGUMENT; failures while the entry was being written, after
 * which the archive can only be aborted: ZEF_ERR_READ (the source),
 * ZEF_ERR_WRITE (the archive), ZEF_ERR_STOPPED, ZEF_ERR_NO_MEMORY. After
 * such a failure every call but zef_writer_abort answers
 * ZEF_ERR_INCOMPLETE. */
ZEF_API int zef_writer_add_file(zef_writer* writer, const char* source_path, const char* name,
                                const zef_entry_settings* settings);

/* Adds size bytes of data under name. The statuses of zef_writer_add_file
 * that concern no source. */
ZEF_API int zef_writer_add_bytes(zef_writer* writer, const char* name, const void* data,
                                 size_t size, const zef_entry_settings* settings);

/* Adds a folder entry (name gets a final '/' when it has none). */
ZEF_API int zef_writer_add_folder(zef_writer* writer, const char* name,
                                  const zef_entry_settings* settings);

/* Adds a symbolic link named name that points to target (stored as the
 * entry's data, as Info-ZIP stores links). */
ZEF_API int zef_writer_add_link(zef_writer* writer, const char* name, const char* target,
                                const zef_entry_settings* settings);

/* Writes the central directory, gives the archive its name (for a path,
 * replacing what was there) and releases the writer, whatever the outcome.
 * ZEF_OK, ZEF_ERR_WRITE, ZEF_ERR_STOPPED, ZEF_ERR_INCOMPLETE (an earlier
 * failure: nothing is left), ZEF_ERR_ARGUMENT (null writer). */
ZEF_API int zef_writer_close(zef_writer* writer);

/* Releases the writer and leaves nothing of the archive (a stream has had
 * the bytes written so far). A null writer is ignored. */
ZEF_API void zef_writer_abort(zef_writer* writer);

#ifdef __cplusplus
}
#endif

#endif
