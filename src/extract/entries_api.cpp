// The exported functions of the entries interface: argument checks, and no
// exception crosses into a C caller.
#include <memory>
#include <new>

#include "extract/entries_archive.h"
#include "extract/extract_entries.h"
#include "platform/held_folder.h"
#include "zefarchiver/entries.h"

namespace {

// Runs body and hands back its status, with std::bad_alloc turned into ZEF_ERR_NO_MEMORY. Objects
// that body owns by then are destroyed on the way out, so a half-opened archive is freed.
template <typename Body>
int Guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ZEF_ERR_NO_MEMORY;
  }
}

// Extraction options every extracting call takes: given, with a known
// policy for existing files.
bool AreExtractOptionsUsable(const zef_extract_options* options) {
  // The range test relies on the policy values running without a gap from ZEF_EXISTING_REPLACE to
  // ZEF_EXISTING_ASK. A new policy has to fall inside that range or each extracting call refuses
  // it.
  return options != nullptr && options->existing >= ZEF_EXISTING_REPLACE &&
         options->existing <= ZEF_EXISTING_ASK;
}

}  // namespace

// The text is a string literal for each status, so the caller may keep the pointer and must not
// free it. A number without a case gets a text too, never null; a new status needs a case here to
// be told apart.
const char* zef_status_text(int status) {
  switch (status) {
    case ZEF_OK:
      return "no error";
    case ZEF_ERR_ARGUMENT:
      return "invalid argument";
    case ZEF_ERR_NO_MEMORY:
      return "out of memory";
    case ZEF_ERR_NO_FILE:
      return "no such file";
    case ZEF_ERR_IS_FOLDER:
      return "is a folder, not an archive";
    case ZEF_ERR_CANNOT_OPEN:
      return "cannot be opened for reading";
    case ZEF_ERR_NOT_ZIP:
      return "not a ZIP archive, or a damaged one";
    case ZEF_ERR_READ:
      return "cannot read the archive";
    case ZEF_ERR_BAD_ENTRY:
      return "damaged entry record";
    case ZEF_ERR_NO_INDEX:
      return "no entry with that index";
    case ZEF_ERR_NOT_FOUND:
      return "no such entry";
    case ZEF_ERR_ENCRYPTED:
      return "encrypted (not supported)";
    case ZEF_ERR_METHOD:
      return "unsupported compression method";
    case ZEF_ERR_SHORT_DATA:
      return "data ends before the entry's size (short data)";
    case ZEF_ERR_BAD_DATA:
      return "damaged compressed data";
    case ZEF_ERR_CRC:
      return "CRC mismatch";
    case ZEF_ERR_NOT_READING:
      return "no entry is open for reading";
    case ZEF_ERR_STOPPED:
      return "stopped by the caller";
    case ZEF_ERR_NAME:
      return "name refused: absolute, leading outside the folder, with a zero byte, or not in "
             "the code page";
    case ZEF_ERR_WRITE:
      return "cannot write the file";
    case ZEF_ERR_LINK_TARGET:
      return "link refused: its target is absolute or leads outside the folder";
    case ZEF_ERR_OVERLAPPED:
      return "overlapped components, possible zip bomb";
    case ZEF_ERR_EXISTS:
      return "a file of that name exists";
    case ZEF_ERR_SOURCE_KIND:
      return "not a file, folder or link (a device, pipe or socket)";
    case ZEF_ERR_SOURCE_CHANGED:
      return "the file changed while it was read";
    case ZEF_ERR_NAME_TAKEN:
      return "the archive has an entry of that name already";
    case ZEF_ERR_INCOMPLETE:
      return "an earlier failure left the archive incomplete";
    case ZEF_ERR_CHARSET:
      return "unknown character set";
    case ZEF_KEPT:
      return "existing file kept";
    default:
      return "unknown status";
  }
}

// Null options mean no character set chosen and an archive that is not quiet.
int zef_open(const char* path, zef_archive** archive, int* system_error) {
  return zef_open_with_options(path, nullptr, archive, system_error);
}

int zef_open_with_options(const char* path, const zef_open_options* options, zef_archive** archive,
                          int* system_error) {
  // The outputs are reset before the arguments are checked, so that a caller who looks at them
  // after a refusal finds 0 and null, not leftovers.
  if (system_error != nullptr) *system_error = 0;
  if (archive != nullptr) *archive = nullptr;
  if (path == nullptr || archive == nullptr) return ZEF_ERR_ARGUMENT;
  // A std::string cannot be built from a null pointer, so missing options and a missing character
  // set both become an empty string.
  const char* charset =
      options != nullptr && options->names_charset != nullptr ? options->names_charset : "";
  return Guarded([&] {
    // The smart pointer frees the new archive on each early return and on an exception; ownership
    // passes to the caller only once Open has succeeded.
    std::unique_ptr<zef_archive> opened(new zef_archive);
    // Has to come before Open. A character set the system cannot convert from is therefore
    // answered before the file is looked at.
    if (!opened->archive.SetNamesCharset(charset)) return ZEF_ERR_CHARSET;
    opened->archive.SetQuiet(options != nullptr && options->quiet != 0);
    int error = 0;
    const int status = opened->archive.Open(path, &error);
    if (status != ZEF_OK) {
      if (system_error != nullptr) *system_error = error;
      return status;
    }
    *archive = opened.release();
    return ZEF_OK;
  });
}

// Deleting null does nothing, so the null handle of a failed open may be passed. Folders extracted
// through the archive get their mode and time when it is destroyed, so they are complete only
// after this call.
void zef_close(zef_archive* archive) { delete archive; }

// A null archive counts as empty, so a loop over the indexes simply does not run.
uint64_t zef_entry_count(const zef_archive* archive) {
  return archive != nullptr ? archive->archive.EntryCount() : 0;
}

uint64_t zef_entry_count_claimed(const zef_archive* archive) {
  return archive != nullptr ? archive->archive.ClaimedEntryCount() : 0;
}

int zef_entry_info_at(zef_archive* archive, uint64_t index, zef_entry_info* info) {
  if (archive == nullptr || info == nullptr) return ZEF_ERR_ARGUMENT;
  return Guarded([&] { return archive->archive.InfoAt(index, info); });
}

// *index is written only when the name is found; after any other status it holds what the caller
// had in it.
int zef_locate(zef_archive* archive, const char* name, size_t name_length, uint64_t* index) {
  if (archive == nullptr || name == nullptr || index == nullptr) return ZEF_ERR_ARGUMENT;
  return Guarded([&] { return archive->archive.Locate(name, name_length, index); });
}

int zef_entry_open(zef_archive* archive, uint64_t index) {
  if (archive == nullptr) return ZEF_ERR_ARGUMENT;
  return Guarded([&] { return archive->archive.OpenEntry(index); });
}

// For a size above 0, ZEF_OK with a count of 0 marks the end of the data. A failing status can
// come with a count above 0, when the last bytes arrive and the check at the end fails. A null
// buffer passes only with size 0.
int zef_entry_read(zef_archive* archive, void* buffer, size_t size, size_t* count) {
  if (count != nullptr) *count = 0;
  if (archive == nullptr || count == nullptr || (buffer == nullptr && size != 0))
    return ZEF_ERR_ARGUMENT;
  return Guarded([&] { return archive->archive.Read(buffer, size, count); });
}

// Answers the outcome of the data once that has ended, so a CRC mismatch met by the last read is
// answered here again. An entry closed before its end answers ZEF_OK.
int zef_entry_close(zef_archive* archive) {
  if (archive == nullptr) return ZEF_ERR_ARGUMENT;
  return archive->archive.CloseEntry();
}

// A null write is refused here because WriteTo takes it to mean that the data is to be read and
// dropped, which is what zef_entry_test asks for. A non-zero answer from write ends the call with
// ZEF_ERR_STOPPED.
int zef_entry_write_to(zef_archive* archive, uint64_t index, zef_write_function write,
                       void* context) {
  if (archive == nullptr || write == nullptr) return ZEF_ERR_ARGUMENT;
  return Guarded([&] { return archive->archive.WriteTo(index, write, context); });
}

// Reads the entry to its end exactly as zef_entry_write_to does, so it finds the same failures,
// but passes the pieces to nobody.
int zef_entry_test(zef_archive* archive, uint64_t index) {
  if (archive == nullptr) return ZEF_ERR_ARGUMENT;
  return Guarded([&] { return archive->archive.WriteTo(index, nullptr, nullptr); });
}

int zef_entry_extract(zef_archive* archive, uint64_t index, const zef_extract_options* options,
                      int* system_error) {
  // error names either the caller's variable or a local that is thrown away, so the code below can
  // write to it without a null test.
  int ignored = 0;
  int& error = system_error != nullptr ? *system_error : ignored;
  error = 0;
  if (archive == nullptr || !AreExtractOptionsUsable(options)) return ZEF_ERR_ARGUMENT;
  return Guarded([&] { return archive->archive.Extract(index, *options, &error); });
}

void zef_remove_unfinished_files(void) { zef::RemoveUnfinishedPendingFiles(); }

int zef_extract_entries(const char* path, const zef_open_options* open_options,
                        const uint64_t* indexes, uint64_t count, const zef_extract_options* options,
                        unsigned threads, zef_extracted_function extracted, void* context,
                        int* system_error) {
  int ignored = 0;
  int& error = system_error != nullptr ? *system_error : ignored;
  error = 0;
  if (path == nullptr || !AreExtractOptionsUsable(options)) return ZEF_ERR_ARGUMENT;
  return Guarded([&] {
    return zef::ExtractEntries(path, open_options, indexes, count, *options, threads, extracted,
                               context, &error);
  });
}

int zef_extract_open_entries(zef_archive* archive, const uint64_t* indexes, uint64_t count,
                             const zef_extract_options* options, unsigned threads,
                             zef_extracted_function extracted, void* context, int* system_error) {
  if (system_error != nullptr) *system_error = 0;
  if (archive == nullptr || !AreExtractOptionsUsable(options)) return ZEF_ERR_ARGUMENT;
  return Guarded([&] {
    // The archive goes by reference and stays the caller's, who still has to close it with
    // zef_close.
    return zef::ExtractOpenEntries(*archive, indexes, count, *options, threads, extracted, context);
  });
}
