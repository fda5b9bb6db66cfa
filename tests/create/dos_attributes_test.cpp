// The MS-DOS attribute byte a build stores beside the mode: the source's
// own on Windows (hidden and system files come back so), none on Linux;
// through the writer interface and the C writer alike.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <memory>
#include <string>
#include <vector>

#include "create/build_helpers.h"
#include "support/test_support.h"
#include "zefarchiver/entries.h"
#include "zefarchiver/reader.h"
#include "zefarchiver/writer.h"
#include "zefarchiver/writer_c.h"

namespace zef {
namespace {

using test::Named;

#ifdef _WIN32
bool SetAttributes(const std::string& path, DWORD attributes) {
  return SetFileAttributesA(path.c_str(), attributes) != FALSE;
}
DWORD AttributesOf(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ? 0xFFFF : attributes & 0x37;
}
#endif

struct Source {
  const char* name;
  uint32_t windows;  // set on the source, and stored, on Windows
};

const std::vector<Source> kSources = {
    {"hidden.txt", 0x02 | 0x20},
    {"plain.txt", 0x20},
    {"readonly.txt", 0x01 | 0x20},
    {"system.txt", 0x04 | 0x20},
};

// The archive holds the sources in their order, each with its byte.
void ExpectStoredAttributes(const std::string& archive) {
  SCOPED_TRACE(archive);
  zef_archive* opened = nullptr;
  ASSERT_EQ(zef_open(archive.c_str(), &opened, nullptr), ZEF_OK);
  ASSERT_EQ(zef_entry_count(opened), kSources.size());
  for (size_t i = 0; i < kSources.size(); ++i) {
    zef_entry_info info;
    ASSERT_EQ(zef_entry_info_at(opened, i, &info), ZEF_OK);
    EXPECT_EQ(info.has_unix_mode, 1) << kSources[i].name;
#ifdef _WIN32
    EXPECT_EQ(info.dos_attributes, kSources[i].windows) << kSources[i].name;
    EXPECT_EQ(info.extracted_dos_attributes, kSources[i].windows & 0x07) << kSources[i].name;
#else
    EXPECT_EQ(info.dos_attributes, 0u) << kSources[i].name;
#endif
  }
  zef_close(opened);
}

TEST(DosAttributesTest, StoredBesideTheModeWhereTheSystemHasThem) {
  test::TempDir dir;
  ZEFEntryMap entries;
  for (const Source& source : kSources) {
    const std::string path = dir / source.name;
    test::WriteFile(path, source.name);
#ifdef _WIN32
    ASSERT_TRUE(SetAttributes(path, source.windows)) << source.name;
#endif
    entries[path] = Named(source.name);
  }
  const std::string archive = dir / "attributes.zef";
  std::unique_ptr<ZEFArchWriter> writer(getZipWriter());
  ZEFSourceContext context;
  ASSERT_EQ(writer->Create(archive.c_str(), entries, context), 0);
  ExpectStoredAttributes(archive);

  const std::string built = dir / "c-writer.zip";
  zef_writer* cWriter = nullptr;
  ASSERT_EQ(zef_writer_open(built.c_str(), nullptr, &cWriter, nullptr), ZEF_OK);
  for (const Source& source : kSources) {
    EXPECT_EQ(zef_writer_add_file(cWriter, (dir / source.name).c_str(), source.name, nullptr),
              ZEF_OK);
  }
  ASSERT_EQ(zef_writer_close(cWriter), ZEF_OK);
  ExpectStoredAttributes(built);

#ifdef _WIN32
  const std::string out = dir / "out";
  test::MakeDirs(out);
  {
    test::ScopedChdir inside(out);
    ASSERT_TRUE(zefExtractZipFile(archive.c_str()));
  }
  for (const Source& source : kSources) {
    // The archive bit is the system's to set.
    EXPECT_EQ(AttributesOf(out + "/" + source.name) & 0x07, source.windows & 0x07) << source.name;
    SetAttributes(out + "/" + source.name, FILE_ATTRIBUTE_NORMAL);
    SetAttributes(dir / source.name, FILE_ATTRIBUTE_NORMAL);
  }
#endif
}

}  // namespace
}  // namespace zef
