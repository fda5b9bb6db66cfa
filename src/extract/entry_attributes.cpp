/*
 * Turns an entry's external attributes into a mode and MS-DOS attributes: a nonzero high half
 * supplies the permissions, otherwise the low byte does, and the type comes from the kind alone.
 */
#include "extract/entry_attributes.h"

#include "zip/zip_headers.h"

namespace zef {
namespace {

constexpr uint32_t kPermissionBits = 0777;
constexpr uint32_t kSticky = 01000;
constexpr uint32_t kOwnerRead = 0400;
constexpr uint32_t kOwnerWrite = 0200;
constexpr uint32_t kOwnerEnter = 0100;

uint32_t TypeOf(EntryKind kind) {
  switch (kind) {
    case EntryKind::kFolder:
      return kUnixFolderType;
    case EntryKind::kLink:
      return kUnixLinkType;
    case EntryKind::kFile:
      break;
  }
  return kUnixFileType;
}

// The bits the owner keeps in every case.
uint32_t OwnerAccess(EntryKind kind) {
  return kind == EntryKind::kFolder ? kOwnerRead | kOwnerEnter : kOwnerRead;
}

}  // namespace

bool HasUnixMode(uint32_t externalAttributes) { return (externalAttributes >> 16) != 0; }

ExtractedAttributes AttributesForExtraction(uint32_t externalAttributes, EntryKind kind,
                                            uint32_t creationMask) {
  const uint32_t dos = externalAttributes & 0xFF;
  ExtractedAttributes result;
  // Read-only is left out here because each branch below decides it by its own rule.
  result.dosAttributes = dos & (kDosHidden | kDosSystem);
  uint32_t permissions = 0;
  if (HasUnixMode(externalAttributes)) {
    const uint32_t unixMode = externalAttributes >> 16;
    permissions = unixMode & kPermissionBits;
    if (kind == EntryKind::kFolder) permissions |= unixMode & kSticky;
    // A stored 0000 becomes 0400 for a file and 0500 for a folder; a link keeps its bits as
    // stored.
    if (kind != EntryKind::kLink) permissions |= OwnerAccess(kind);
    if (kind == EntryKind::kFile && (unixMode & kOwnerWrite) == 0) {
      result.dosAttributes |= kDosReadOnly;
    }
  } else {
    const bool readOnly = (dos & kDosReadOnly) != 0;
    if (kind == EntryKind::kFolder) {
      permissions = 0755;
    } else {
      permissions = readOnly ? 0444 : 0644;
    }
    // The owner's bits are added after the mask, so no mask can take them away: 0644 under 0077
    // gives 0600, under 0777 it gives 0400.
    permissions = (permissions & ~creationMask) | OwnerAccess(kind);
    // A read-only folder means something else to Windows (a customised
    // folder), and nothing that stops writing into it.
    if (kind != EntryKind::kFolder && readOnly) result.dosAttributes |= kDosReadOnly;
  }
  // The stored type bits were masked off above, so they cannot contradict the kind.
  result.mode = TypeOf(kind) | permissions;
  return result;
}

}  // namespace zef
