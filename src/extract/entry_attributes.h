// What extraction gives an entry, on every system: the one rule behind the
// modes that extraction applies, the listing shows and the entries
// interface reports.
#ifndef ZEF_EXTRACT_ENTRY_ATTRIBUTES_H
#define ZEF_EXTRACT_ENTRY_ATTRIBUTES_H

#include <cstdint>

#include "extract/entry_path.h"

namespace zef {

// MS-DOS attributes that Windows extraction sets.
constexpr uint32_t kDosReadOnly = 0x01;
constexpr uint32_t kDosHidden = 0x02;
constexpr uint32_t kDosSystem = 0x04;

struct ExtractedAttributes {
  // st_mode form: the type of the kind and the permission bits a Linux
  // extraction gives (a link's are shown, not applied).
  uint32_t mode = 0;
  // Read-only, hidden and system, as a Windows extraction sets them.
  uint32_t dosAttributes = 0;
};

// True when the high half of the external attributes holds a Unix mode, as
// every Unix tool writes it; JARs, Windows tools and Python's entries
// without one leave it zero.
bool HasUnixMode(uint32_t externalAttributes);

// A Unix mode is applied without setuid and setgid (a folder keeps its
// sticky bit), its owner always able to read a file and to read and enter
// a folder; read-only on Windows means no owner write. An entry without one
// takes its meaning from the MS-DOS attribute byte: 0444 when read-only
// (bit 0), 0644 otherwise, 0755 for a folder, less creationMask (the
// umask); on Windows read-only only for bit 0. Hidden and system come from
// the attribute byte in both cases.
ExtractedAttributes AttributesForExtraction(uint32_t externalAttributes, EntryKind kind,
                                            uint32_t creationMask);

}  // namespace zef

#endif
