/* The entries interface: an archive's entries one by one, for hosts written
 * in C or C++. It reads the same archives as the reader interface, through
 * the same container code and the same name lookup, but prints nothing
 * (only zef_entry_extract reports as the reader's extraction does, unless
 * the archive was opened with zef_open_options.quiet): every
 * function answers a status (ZEF_OK, ZEF_KEPT, or a negative ZEF_ERR_
 * value, put into words by zef_status_text).
 *
 *   zef_archive* archive;
 *   int status = zef_open("app.zef", &archive, NULL);
 *   if (status != ZEF_OK) { puts(zef_status_text(status)); return; }
 *   for (uint64_t i = 0; i < zef_entry_count(archive); ++i) {
 *     zef_entry_info info;
 *     if (zef_entry_info_at(archive, i, &info) == ZEF_OK) printf("%s\n", info.name);
 *   }
 *   zef_close(archive);
 *
 * One archive object is used by one thread at a time; separate objects are
 * independent. Memory stays within a few fixed buffers per archive (some
 * hundred KiB) whatever the size of an entry. */
#ifndef ZEFARCHIVER_ENTRIES_H
#define ZEFARCHIVER_ENTRIES_H

#include <stddef.h>
#include <stdint.h>

#include "zefarchiver/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses. */
#define ZEF_OK 0
#define ZEF_ERR_ARGUMENT (-1)     /* a null pointer or a value out of range */
#define ZEF_ERR_NO_MEMORY (-2)    /* memory was not available */
#define ZEF_ERR_NO_FILE (-3)      /* no file of that name */
#define ZEF_ERR_IS_FOLDER (-4)    /* the path names a folder */
#define ZEF_ERR_CANNOT_OPEN (-5)  /* the file exists but cannot be opened for reading */
#define ZEF_ERR_NOT_ZIP (-6)      /* not a ZIP archive this library reads, or damaged */
#define ZEF_ERR_READ (-7)         /* reading the archive failed */
#define ZEF_ERR_BAD_ENTRY (-8)    /* an entry's records do not agree or cannot be read */
#define ZEF_ERR_NO_INDEX (-9)     /* no entry with that index */
#define ZEF_ERR_NOT_FOUND (-10)   /* no entry of that name */
#define ZEF_ERR_ENCRYPTED (-11)   /* the entry is encrypted, which is not supported */
#define ZEF_ERR_METHOD (-12)      /* the entry's compression method is not supported */
#define ZEF_ERR_SHORT_DATA (-13)  /* the entry's data ends before its size */
#define ZEF_ERR_BAD_DATA (-14)    /* the entry's compressed data is damaged */
#define ZEF_ERR_CRC (-15)         /* the data's CRC-32 differs from the recorded one */
#define ZEF_ERR_NOT_READING (-16) /* no entry is open for reading */
#define ZEF_ERR_STOPPED (-17)     /* the caller's write function asked to stop */
#define ZEF_ERR_NAME (-18)        /* extraction refuses the name (see zef_entry_extract) */
#define ZEF_ERR_WRITE (-19)       /* the file, or a folder on its path, cannot be written */
#define ZEF_ERR_LINK_TARGET (-20) /* extraction refuses a link that would lead out */
#define ZEF_ERR_OVERLAPPED (-21)  /* entries share bytes with each other or the directory */
/* Statuses of the writer (writer_c.h). */
#define ZEF_ERR_EXISTS (-22)         /* something is under the path already */
#define ZEF_ERR_SOURCE_KIND (-23)    /* the source is a device, a pipe or a socket */
#define ZEF_ERR_SOURCE_CHANGED (-24) /* the source changed while it was read */
#define ZEF_ERR_NAME_TAKEN (-25)     /* the archive has an entry of that name already */
#define ZEF_ERR_INCOMPLETE (-26)     /* an earlier failure left the archive incomplete */
/* Status of zef_open_with_options. */
#define ZEF_ERR_CHARSET (-27) /* the system knows no conversion from that character set */
#define ZEF_KEPT 1            /* zef_entry_extract kept an existing file */

/* What an entry is. */
#define ZEF_KIND_FILE 0
#define ZEF_KIND_FOLDER                                                                       \
  1                     /* extraction makes a folder: the name ends with '/' (or '\\'), or an \
                         * empty entry carries the folder attribute or type */
#define ZEF_KIND_LINK 2 /* a symbolic link (Unix type bits): its data is the target */

/* An open archive; made by zef_open, released by zef_close. */
typedef struct zef_archive zef_archive;

/* One entry, as the central directory describes it. */
typedef struct zef_entry_info {
  uint64_t index;
  /* The name: name_length bytes (zero bytes included), followed by one
   * zero byte that is not part of it. A UTF-8 name (flag bit 11, or an
   * Info-ZIP Unicode path field) comes in the process's code page; a
   * character the code page lacks shows as '?', and such a name is found
   * by no lookup. Other names are the bytes as stored. */
  const char* name;
  size_t name_length;
  /* The name's bytes exactly as the archive stores them (stored_name_length
   * bytes, then a zero byte that is not part of them): the same as name
   * unless name was converted from UTF-8 or taken from a Unicode path field. */
  const char* stored_name;
  size_t stored_name_length;
  /* The name as extraction would hand it to the file system (the path
   * under the extraction folder); zero-terminated, cut at a zero byte in
   * the name. A file entry whose last component is "." is written as "_"
   * there (a/. as a/_), as unzip writes it. */
  const char* file_name;
  uint64_t size;            /* uncompressed */
  uint64_t compressed_size; /* as stored */
  uint32_t crc32;
  uint16_t method;        /* 0 stored, 8 deflated, others not supported */
  uint16_t flags;         /* general-purpose flags */
  int encrypted;          /* flag bit 0 */
  int kind;               /* ZEF_KIND_FILE, ZEF_KIND_FOLDER or ZEF_KIND_LINK */
  uint32_t dos_date_time; /* local time, date in the high 16 bits */
  /* dos_date_time decoded; month 1-12, seconds even. All six are 0 when
   * it names no moment (month 0 or 13 to 15, 30 February, hour 24, ...):
   * extraction then gives the file no time from it. */
  unsigned year, month, day, hour, minute, second;
  int has_utc_time;         /* 1 when the entry carries a UTC time of its own
                               (NTFS or extended timestamp extra field; an
                               NTFS time Windows would not take, top bit set,
                               counts as none) */
  int64_t utc_time;         /* seconds since 1970-01-01 UTC, when has_utc_time */
  uint16_t version_made_by; /* the host system in the high byte (3 for Unix) */
  uint32_t external_attributes;
  /* 1 when the high half of the external attributes holds a Unix mode (as
   * Unix tools write it, whatever the host byte says); 0 when it is zero
   * (JARs, Windows tools), and the MS-DOS attributes alone describe it. */
  int has_unix_mode;
  uint32_t unix_mode;      /* st_mode bits, e.g. 0100644, when has_unix_mode */
  uint32_t dos_attributes; /* MS-DOS attributes (low byte of the external attributes) */
  int name_in_code_page;   /* 0 when the name has characters the code page lacks */
  /* What extraction gives the entry, by one rule on every system. On Linux
   * the st_mode bits (type and permissions): a Unix mode without setuid
   * and setgid (a folder keeps its sticky bit), with owner read for a file
   * and owner read and enter for a folder; without a Unix mode 0444 for a
   * read-only entry (MS-DOS bit 0), 0644 otherwise, 0755 for a folder,
   * less the process's umask. On Windows, extracted_dos_attributes:
   * read-only (0x01; no owner write in a Unix mode, else MS-DOS bit 0),
   * hidden (0x02) and system (0x04) as stored; extracted_mode there has
   * no umask. */
  uint32_t extracted_mode;
  uint32_t extracted_dos_attributes;
} zef_entry_info;

/* Writes size bytes of an entry's data; answers 0 to go on, anything else
 * to stop (the read then answers ZEF_ERR_STOPPED). */
typedef int (*zef_write_function)(void* context, const void* data, size_t size);

/* What zef_entry_extract does with a file that exists already. */
#define ZEF_EXISTING_REPLACE 0
#define ZEF_EXISTING_KEEP 1
#define ZEF_EXISTING_ASK 2 /* ask: through options.ask, or else on standard input */

typedef struct zef_extract_options {
  /* Where the entry's path starts: a folder ('/' is added when missing);
   * null or "" for the current folder. */
  const char* folder;
  /* Non-zero: the file lands in the current folder under the last part of
   * its name, and folder is not used; folder entries make nothing. */
  int junk_paths;
  int existing; /* ZEF_EXISTING_REPLACE, _KEEP or _ASK */
  /* For ZEF_EXISTING_ASK: answers non-zero to replace the file at path.
   * When null, the reader interface's question is asked on standard input
   * (one character per answer; "A" replaces this and every later file). */
  int (*ask)(void* context, const char* path);
  /* When not null: called after each piece of a file's data is written,
   * with the bytes of the entry written so far. */
  void (*progress)(void* context, uint64_t bytes_done);
  void* context; /* handed to ask and progress */
} zef_extract_options;

/* The text of a status: a short English phrase without a final period.
 * Never null; unknown values give "unknown status". The text is static. */
ZEF_API const char* zef_status_text(int status);

/* Opens the archive at path exactly as given (no suffix is added).
 * ZEF_OK and *archive set; otherwise *archive is null and the status is
 * ZEF_ERR_NO_FILE, ZEF_ERR_IS_FOLDER, ZEF_ERR_CANNOT_OPEN, ZEF_ERR_NOT_ZIP,
 * ZEF_ERR_OVERLAPPED, ZEF_ERR_NO_MEMORY or ZEF_ERR_ARGUMENT (null path or
 * archive). ZEF_ERR_OVERLAPPED refuses an archive whose entries' local
 * headers and data overlap each other or the central directory (several
 * records at one header, a header inside another entry's data), as unzip
 * refuses such a possible zip bomb: its data would be given more than once. When
 * system_error is not null it receives the operating system's error number
 * (errno) behind ZEF_ERR_NO_FILE, ZEF_ERR_IS_FOLDER or ZEF_ERR_CANNOT_OPEN,
 * and 0 otherwise. The caller owns the archive and releases it with
 * zef_close. */
ZEF_API int zef_open(const char* path, zef_archive** archive, int* system_error);

/* How zef_open_with_options opens an archive; zero-initialize it, so that
 * what a later version adds starts as "as zef_open does". */
typedef struct zef_open_options {
  /* The character set of names that carry no UTF-8 form (no flag bit 11,
   * no Info-ZIP Unicode path field), as the system's converter names it
   * ("CP932", "SHIFT_JIS", "CP437", "ISO-8859-1"...): such names are
   * converted from it to the process's character set, and are found, listed
   * and extracted under the converted name; a name that does not convert
   * has name_in_code_page 0. Names of ASCII bytes only stay as stored.
   * Null or "": names are taken as stored, as zef_open does. */
  const char* names_charset;
  /* Non-zero: zef_entry_extract and zef_extract_entries report no message
   * (and ask nothing on standard input: ZEF_EXISTING_ASK without an ask
   * function keeps an existing file, ZEF_KEPT); the status and system_error
   * say what happened, the same as without it. 0: messages as described
   * at zef_entry_extract. */
  int quiet;
} zef_open_options;

/* zef_open with options (null options: zef_open). The statuses of
 * zef_open, and ZEF_ERR_CHARSET when names_charset names a character set
 * the system cannot convert from. */
ZEF_API int zef_open_with_options(const char* path, const zef_open_options* options,
                                  zef_archive** archive, int* system_error);

/* Closes the file and releases the archive and everything it handed out
 * (names of entry infos). A null archive is ignored. */
ZEF_API void zef_close(zef_archive* archive);

/* The number of entries (0 for a null archive): the end record's count,
 * but never more than the central directory's size has room for (a record
 * takes at least 46 bytes), so that a count no directory can hold is not
 * believed. */
ZEF_API uint64_t zef_entry_count(const zef_archive* archive);

/* The number of entries the end record claims (0 for a null archive):
 * larger than zef_entry_count when the directory cannot hold that many. */
ZEF_API uint64_t zef_entry_count_claimed(const zef_archive* archive);

/* Fills *info for the entry at index (from 0). ZEF_OK, ZEF_ERR_NO_INDEX,
 * ZEF_ERR_BAD_ENTRY or ZEF_ERR_READ (the entry's record cannot be read),
 * ZEF_ERR_ARGUMENT. The name pointers belong to the archive and stay valid
 * until the next call of zef_entry_info_at or zef_locate on it, or
 * zef_close. The central directory is read once, when the archive is
 * opened, into an index (about 100 bytes an entry plus its name and extra
 * field): any entry, in any order, costs no read of the file. */
ZEF_API int zef_entry_info_at(zef_archive* archive, uint64_t index, zef_entry_info* info);

/* Finds the entry of a name (name_length bytes, zero bytes allowed) and
 * stores its index: an entry with exactly these bytes if there is one,
 * else the first whose name matches with ASCII letters compared without
 * regard to case; the lookup of the reader interface, through the index's
 * hash tables (no walk of the entries). ZEF_OK,
 * ZEF_ERR_NOT_FOUND, ZEF_ERR_ARGUMENT, or a read status. */
ZEF_API int zef_locate(zef_archive* archive, const char* name, size_t name_length, uint64_t* index);

/* Opens the entry at index for reading with zef_entry_read; an entry that
 * was open is closed first. ZEF_OK, ZEF_ERR_NO_INDEX, ZEF_ERR_ENCRYPTED,
 * ZEF_ERR_METHOD, ZEF_ERR_BAD_ENTRY, ZEF_ERR_READ, ZEF_ERR_NO_MEMORY,
 * ZEF_ERR_ARGUMENT. Folders open too, and have no data. */
ZEF_API int zef_entry_open(zef_archive* archive, uint64_t index);

/* Reads up to size bytes of the open entry into buffer and stores the count
 * in *count (fewer than size is no sign of the end). When the entry's data
 * is complete, its CRC-32 is compared: the read that delivers the last
 * bytes, and every read after it, answers ZEF_ERR_CRC on a mismatch, and
 * ZEF_ERR_BAD_DATA when the data goes on past the entry's size (a deflate
 * stream that does not end there within the entry's compressed bytes, or
 * a stored entry whose two sizes differ); otherwise the end shows as ZEF_OK
 * with a count of 0. Failures:
 * ZEF_ERR_SHORT_DATA, ZEF_ERR_BAD_DATA, ZEF_ERR_READ, ZEF_ERR_NOT_READING,
 * ZEF_ERR_ARGUMENT; *count may be non-zero with a failure (those bytes were
 * delivered), and the entry stays open until zef_entry_close. A size of 0
 * reads nothing and answers ZEF_OK (or the outcome of a finished entry). */
ZEF_API int zef_entry_read(zef_archive* archive, void* buffer, size_t size, size_t* count);

/* Ends reading the open entry. After the whole data was read the result is
 * the outcome of the read (ZEF_OK or the failure); an entry closed before
 * its end gives ZEF_OK (nothing was checked). ZEF_ERR_NOT_READING when no
 * entry is open. */
ZEF_API int zef_entry_close(zef_archive* archive);

/* Reads the whole entry at index and hands its data to write, in pieces of
 * at most 64 KiB, in order; the CRC-32 is checked at the end. The statuses
 * of zef_entry_open and zef_entry_read, or ZEF_ERR_STOPPED. An entry that
 * was open for zef_entry_read is closed first. */
ZEF_API int zef_entry_write_to(zef_archive* archive, uint64_t index, zef_write_function write,
                               void* context);

/* Reads the entry at index and checks its CRC-32 without keeping the data:
 * the statuses of zef_entry_write_to, except ZEF_ERR_STOPPED. */
ZEF_API int zef_entry_test(zef_archive* archive, uint64_t index);

/* Extracts the entry at index as the reader interface's extraction does:
 * folders on the way are created, the file gets the entry's time and
 * permission bits, and a name that is absolute, leads outside the folder
 * (".."), holds a zero byte, or has characters the code page lacks is
 * refused with ZEF_ERR_NAME before anything is written; a name of any
 * length is taken (a component or path the file system cannot hold fails
 * with ZEF_ERR_WRITE and the system's errno). Unlike the
 * other functions of this interface it reports what goes wrong while
 * writing as the reader interface does, with catalog messages on the
 * error channel (none when the archive was opened quiet). ZEF_OK, ZEF_KEPT (an existing file was
 * kept), ZEF_ERR_NAME, ZEF_ERR_LINK_TARGET (a link entry whose target is absolute, leads outside
 * the folder, is empty or 4096 bytes or longer; nothing is written for it and no message is
 * reported), ZEF_ERR_WRITE, the statuses of zef_entry_test when the entry's data is at fault,
 * ZEF_ERR_NO_INDEX, ZEF_ERR_ARGUMENT. A file takes its name only once its data is whole and checked
 * and its time and mode are set: after a failure nothing new is left under the name, and a file
 * that had it stays as it was. An entry open for zef_entry_read is closed first. While calls give
 * the same folder, the folder of the last file stays open for the next one (zef_close lets it go):
 * a relative folder keeps meaning the place it meant at the first of those calls. A folder entry's
 * mode and time (extracted_mode, and the entry's time) are given to the folder only when those
 * calls end, at zef_close or at a call with another folder, so that a read-only folder still takes
 * the files extracted into it; links get their own time at once. When system_error is not null it
 * receives, for ZEF_ERR_WRITE, the C library's errno that the failed file or folder operation left
 * (0 when none is known), for ZEF_ERR_READ the errno of the failed read of the archive, else 0. A
 * failure is classified where it happens: a read of the archive that fails
 * once is ZEF_ERR_READ, not a write failure. */
ZEF_API int zef_entry_extract(zef_archive* archive, uint64_t index,
                              const zef_extract_options* options, int* system_error);

/* Called by zef_extract_entries once for each entry, in the order of the
 * indexes given, on the caller's thread: the entry's status and system
 * error as zef_entry_extract answers them. Messages the extraction of the
 * entry reported reach the error channel just before the call. Answers 0
 * to go on, anything else to stop: no further entry is started, and no
 * further call is made. */
typedef int (*zef_extracted_function)(void* context, uint64_t index, int status, int system_error);

/* Extracts count entries of the archive at path (the indexes, in the order
 * given; all entries in their order when indexes is null), each as
 * zef_entry_extract does with options, on up to threads threads: 1 works
 * on the caller's thread alone and starts no thread; 0 one per core; at
 * most 16. The archive is opened once (open_options as zef_open_with_options
 * takes them; may be null) and its directory read once; each thread reads
 * the file through a handle of its own, with positioned reads, and they
 * all share that one directory. With several threads, folder entries
 * are made first on the caller's thread, files are shared out among the
 * threads, links come after every file (they may point at one), and the
 * folders get their modes and times after everything; every entry's
 * outcome is handed to extracted (which may be null) in the order of the
 * indexes, whichever thread made it. The calls of ask, progress and
 * extracted never overlap; ask and progress may come on any of the
 * threads, and questions come one at a time, in the order of the entries
 * as far as they can. The work stays on one thread when options->existing
 * is ZEF_EXISTING_ASK without an ask function (the question on standard
 * input). Entries that would meet on disk (two of the same path, with
 * ASCII letters compared without regard to case, or a path below an entry
 * that is not a folder, and that entry) are made with the links, in their
 * order, so that a later one replaces or fails as it would on one thread.
 * A failing entry stops nothing (its status goes to extracted); extracted
 * answering non-zero, or an interruption (zef_remove_unfinished_files),
 * lets each thread finish the entry it writes and start no other. ZEF_OK
 * when every entry was handed to extracted (whatever their statuses);
 * ZEF_ERR_STOPPED when extracted stopped the work; the statuses of
 * zef_open_with_options (then
 * nothing was extracted, and system_error as it gives it); ZEF_ERR_NO_INDEX
 * for an index beyond the entries (nothing was extracted);
 * ZEF_ERR_ARGUMENT for a null path or options, an existing value out of
 * range, or indexes null with a count other than the entry count's;
 * ZEF_ERR_NO_MEMORY. */
ZEF_API int zef_extract_entries(const char* path, const zef_open_options* open_options,
                                const uint64_t* indexes, uint64_t count,
                                const zef_extract_options* options, unsigned threads,
                                zef_extracted_function extracted, void* context, int* system_error);

/* zef_extract_entries on an archive the caller has open: the same work,
 * order, calls and statuses, without opening its path again (whatever the
 * path names now, the file the archive has open is read) or reading its
 * directory again: the call and its threads read the file through handles
 * of their own and share the directory the archive read at its opening,
 * with its names (names_charset) and quiet as it was opened. The archive
 * itself is left as it was (its current entry, the folder it keeps open
 * for zef_entry_extract); folder entries extracted here get their modes
 * and times before the call returns. The callbacks may use the archive;
 * nothing else may while the call runs. ZEF_ERR_ARGUMENT also for a null
 * archive; ZEF_ERR_CANNOT_OPEN when no second handle on its file can be
 * had (system_error 0). */
ZEF_API int zef_extract_open_entries(zef_archive* archive, const uint64_t* indexes, uint64_t count,
                                     const zef_extract_options* options, unsigned threads,
                                     zef_extracted_function extracted, void* context,
                                     int* system_error);

/* For a host that is about to end because it was interrupted (a signal,
 * Ctrl+C): removes the file that an extraction of the process (this
 * interface's or the reader interface's) is writing at this moment, where
 * it has a name; a file without a name, as Linux makes them, goes with the
 * process. Every later extraction of the process fails before it writes
 * anything, so the host should end the process then. It may be called on
 * any thread, also while an extraction runs on another one, and from a
 * signal handler. */
ZEF_API void zef_remove_unfinished_files(void);

#ifdef __cplusplus
}
#endif

#endif
