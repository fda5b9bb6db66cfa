// The MS-DOS attribute byte a build stores beside the mode: the source's
// own on Windows (hidden and system files come back so), none on Linux.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <memory>
#include <string>

#include "create/build_helpers.h"
#include "support/test_support.h"
#include "zefarchiver/entries.h"
#include "zefarchiver/reader.h"
#include "zefarchiver/writer.h"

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

TEST(DosAttributesTest, StoredBesideTheModeWhereTheSystemHasThem) {
  test::TempDir dir;
  const struct {
    const char* name;
    uint32_t windows;  // set on the source, and stored, on Windows
  } sources[] = {
      {"hidden.txt", 0x02 | 0x20},
      {"plain.txt", 0x20},
      {"readonly.txt", 0x01 | 0x20},
      {"system.txt", 0x04 | 0x20},
  };
  ZEFEntryMap entries;
  for (const auto& source : sources) {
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

  zef_archive* opened = nullptr;
  ASSERT_EQ(zef_open(archive.c_str(), &opened, nullptr), ZEF_OK);
  ASSERT_EQ(zef_entry_count(opened), std::size(sources));
  for (size_t i = 0; i < std::size(sources); ++i) {
    zef_entry_info info;
    ASSERT_EQ(zef_entry_info_at(opened, i, &info), ZEF_OK);
    EXPECT_EQ(info.has_unix_mode, 1) << sources[i].name;
#ifdef _WIN32
    EXPECT_EQ(info.dos_attributes, sources[i].windows) << sources[i].name;
    EXPECT_EQ(info.extracted_dos_attributes, sources[i].windows & 0x07) << sources[i].name;
#else
    EXPECT_EQ(info.dos_attributes, 0u) << sources[i].name;
#endif
  }
  zef_close(opened);

#ifdef _WIN32
  const std::string out = dir / "out";
  test::MakeDirs(out);
  {
    test::ScopedChdir inside(out);
    ASSERT_TRUE(zefExtractZipFile(archive.c_str()));
  }
  for (const auto& source : sources) {
    // The archive bit is the system's to set.
    EXPECT_EQ(AttributesOf(out + "/" + source.name) & 0x07, source.windows & 0x07) << source.name;
    SetAttributes(out + "/" + source.name, FILE_ATTRIBUTE_NORMAL);
    SetAttributes(dir / source.name, FILE_ATTRIBUTE_NORMAL);
  }
#endif
}

}  // namespace
}  // namespace zef
