// The one rule behind the modes extraction gives, the listing shows and the
// entries interface reports.
#include "extract/entry_attributes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zef {
namespace {

// Runs a table of packed attribute words through AttributesForExtraction and checks the mode and
// DOS flags of each. Rows with a nonzero upper half take their permissions from it; the others get
// theirs from the DOS bits and the umask.
TEST(EntryAttributesTest, UnixModesAndMsDosAttributes) {
  const struct {
    const char* what;
    // The Unix mode, file type included, sits in the upper 16 bits and the DOS attributes in the
    // low byte, so one word can carry both.
    uint32_t externalAttributes;
    EntryKind kind;
    // Matters only to rows without a Unix mode: a DOS file under 022 gets 0666 & ~022 = 0644,
    // while a Unix 0666 stays 0666 even under 077.
    uint32_t mask;
    // Includes the type bits. The owner keeps at least read on a file (0400) and read and search
    // on a folder (0500), even under umask 0777.
    uint32_t mode;
    // Read-only is expected for files whose resulting mode has no write bit, not for folders; the
    // archive bit 0x20 and folder bit 0x10 are not reported.
    uint32_t dos;
  } cases[] = {
      {"private file", 0100600u << 16, EntryKind::kFile, 022, 0100600, 0},
      {"read-only file", 0100444u << 16, EntryKind::kFile, 022, 0100444, kDosReadOnly},
      {"no bits", 0100000u << 16, EntryKind::kFile, 022, 0100400, kDosReadOnly},
      {"setuid and setgid dropped", 0106755u << 16, EntryKind::kFile, 022, 0100755, 0},
      {"a file's sticky bit dropped", 0101666u << 16, EntryKind::kFile, 022, 0100666, 0},
      {"private folder", 040700u << 16 | 0x10, EntryKind::kFolder, 022, 040700, 0},
      {"folder keeps sticky", 041777u << 16 | 0x10, EntryKind::kFolder, 022, 041777, 0},
      {"folder setgid dropped", 042770u << 16, EntryKind::kFolder, 022, 040770, 0},
      {"closed folder opens to its owner", 040000u << 16, EntryKind::kFolder, 022, 040500, 0},
      {"read-only folder", 040555u << 16, EntryKind::kFolder, 022, 040555, 0},
      {"link", 0120777u << 16, EntryKind::kLink, 022, 0120777, 0},
      {"unix mode, hidden kept", 0100644u << 16 | 0x02, EntryKind::kFile, 022, 0100644, kDosHidden},
      {"unix mode, umask not applied", 0100666u << 16, EntryKind::kFile, 077, 0100666, 0},
      {"dos file", 0x20, EntryKind::kFile, 022, 0100644, 0},
      {"dos file, no attributes", 0x00, EntryKind::kFile, 022, 0100644, 0},
      {"dos read-only", 0x21, EntryKind::kFile, 022, 0100444, kDosReadOnly},
      {"dos under umask 077", 0x20, EntryKind::kFile, 077, 0100600, 0},
      {"dos read-only under umask 077", 0x01, EntryKind::kFile, 077, 0100400, kDosReadOnly},
      {"dos under umask 0777: owner keeps read", 0x20, EntryKind::kFile, 0777, 0100400, 0},
      {"dos hidden system", 0x26, EntryKind::kFile, 022, 0100644, kDosHidden | kDosSystem},
      {"dos folder", 0x10, EntryKind::kFolder, 022, 040755, 0},
      {"dos folder under umask 027", 0x10, EntryKind::kFolder, 027, 040750, 0},
      {"dos read-only folder stays writable", 0x11, EntryKind::kFolder, 022, 040755, 0},
      {"dos folder under umask 0777", 0x10, EntryKind::kFolder, 0777, 040500, 0},
      {"dos hidden folder", 0x12, EntryKind::kFolder, 022, 040755, kDosHidden},
  };
  for (const auto& c : cases) {
    const ExtractedAttributes got = AttributesForExtraction(c.externalAttributes, c.kind, c.mask);
    EXPECT_EQ(got.mode, c.mode) << c.what << std::oct << " got " << got.mode;
    EXPECT_EQ(got.dosAttributes, c.dos) << c.what;
    // Type bits alone count as a Unix mode: 0100000 has no permissions, yet yields 0400 rather
    // than the umask's 0644.
    EXPECT_EQ(HasUnixMode(c.externalAttributes), (c.externalAttributes >> 16) != 0) << c.what;
  }
}

}  // namespace
}  // namespace zef
