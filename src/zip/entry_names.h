// Entry names between the archive and the process: which bytes a name is
// stored as, and which bytes the process sees. A name is UTF-8 when its
// flag bit 11 says so, or when an Info-ZIP Unicode path field carries the
// UTF-8 form of the name it stands beside; otherwise it is the bytes the
// writer had, in whatever code page that was.
#ifndef ZEF_ZIP_ENTRY_NAMES_H
#define ZEF_ZIP_ENTRY_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text_conversion.h"
#include "zip/record_cursor.h"

namespace zef {

// True when text is well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char* text, size_t size);

// The flag bits the name of a new entry calls for: kUtf8NameFlag when the
// process's code page is UTF-8 and the name is valid UTF-8 with at least one
// byte above 127; 0 for every other name, which is written as it is.
uint32_t NameFlagsForWriting(const char* name, size_t size);

// The bytes a new entry's name is stored as, and the flag bits they call
// for. Where names without the flag are stored in a character set of
// their own (StoredNameCharset: a Windows process whose code page is
// UTF-8), a UTF-8 name that set holds exactly is stored in it, without the
// flag, as every other program on the system stores it; any other UTF-8
// name is stored as it is, with the flag. Elsewhere as NameFlagsForWriting.
// Two different names are never stored as the same bytes.
uint32_t NameForWriting(const char* name, size_t size, std::string* stored);
// The same with the set for names without the flag given ("" for none).
uint32_t NameForWriting(const char* name, size_t size, const std::string& storedCharset,
                        std::string* stored);

// The name of an entry in the process's code page, from the stored name,
// the record's flags and its extra data. False when the name is UTF-8 and
// has a character the code page cannot hold: name is then fit only for a
// message, with '?' in the character's place. A flagged name that is not
// valid UTF-8, and a Unicode path field that does not hold a valid one,
// count as absent: the stored bytes are the name.
//
// foreign, when not null, converts names that carry no UTF-8 form (neither
// the flag nor a Unicode path field) from the character set they were
// written in to the process's; a name that does not convert is then as a
// UTF-8 name with a character the code page lacks. Names of ASCII bytes
// only are taken as they are.
bool EntryNameInCodePage(const std::string& stored, uint32_t flags, RecordReader extra,
                         std::string* name, TextConverter* foreign = nullptr);
// The same with the set of names without the flag given: such a name with
// bytes above 127 is read in it (a name it does not hold is then false).
bool EntryNameInCodePage(const std::string& stored, uint32_t flags, RecordReader extra,
                         const std::string& storedCharset, std::string* name,
                         TextConverter* foreign = nullptr);

}  // namespace zef

#endif
