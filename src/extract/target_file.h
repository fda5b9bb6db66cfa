// The two file services of the extraction: clearing the way for a new file
// and giving a file the time of its entry.
#ifndef ZEF_EXTRACT_TARGET_FILE_H
#define ZEF_EXTRACT_TARGET_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/folder_attributes.h"
#include "platform/held_folder.h"
#include "zip/zip_records.h"

namespace zef {

// Deletes the file name in folder (path names it in messages), clearing a
// read-only mark first when that is what stops the deletion. True when the
// file is gone. A link is removed itself, never what it leads to.
bool RemoveExistingFile(const HeldFolder& folder, const std::string& name, const char* path);

// True when a DOS date/time names a moment of the calendar: no month 0 or
// 13 to 15, no 30 February, no hour 24, no second 60. Extraction leaves the
// time of a file whose entry has no such moment alone.
bool IsRealMoment(const ZipDateTime& when);

// Sets the last-write time of the file at path to the DOS date/time taken as
// local time under the current offset. Nothing is reported: a file that
// cannot be reached, or a date that does not exist, leaves the times alone.
void SetFileDosDateTime(const char* path, uint32_t dosDateTime);
// The same for a file still open for writing (its buffered data is
// written first), through its descriptor.
void SetOpenFileDosDateTime(std::FILE* file, uint32_t dosDateTime);

// The entry's modification time: its UTC time when it carries one, else
// its DOS date/time taken as local time under the current offset. False
// for a DOS date that does not exist.
bool EntryModificationTime(const ZipEntryInfo& info, UtcMoment* time);

}  // namespace zef

#endif
