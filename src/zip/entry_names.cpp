/*
 * Chooses the bytes and flag bits a new entry is stored under, and turns a stored name back into
 * the process's code page. NameForWriting starts from the flags of NameFlagsForWriting and gives
 * them up only if the name survives a round trip through the stored character set.
 * EntryNameInCodePage goes the other way: it looks for a UTF-8 form, by flag or Unicode path
 * block, and falls back to the raw stored bytes when IsValidUtf8 refuses it. The overloads without
 * a character set pass in StoredNameCharset().
 */
#include "zip/entry_names.h"

#include "platform/code_page.h"
#include "platform/text_conversion.h"
#include "zip/extra_fields.h"
#include "zip/zip_headers.h"

namespace zef {
namespace {

bool HasNonAsciiByte(const char* text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return true;
  }
  return false;
}

}  // namespace

bool IsValidUtf8(const char* text, size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + size;
  while (p < end) {
    const unsigned char lead = *p++;
    if (lead < 0x80) continue;
    size_t trail = 0;
    // The bounds of the first trail byte rule out overlong forms, the
    // surrogates U+D800..U+DFFF and everything above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 fall through to the refusal: they could only encode values below 0x80, which
    // take one byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      // E0 A0 80 is U+0800, the first value that needs three bytes, and ED 9F BF is U+D7FF, the
      // last before the surrogates.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Must come before the read of *p: a lead byte at the very end of the text has no trail byte
    // to look at.
    if (static_cast<size_t>(end - p) < trail) return false;
    if (*p < low || *p > high) return false;
    for (size_t i = 1; i < trail; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += trail;
  }
  return true;
}

uint32_t NameFlagsForWriting(const char* name, size_t size) {
  if (!HasNonAsciiByte(name, size) || !IsValidUtf8(name, size)) return 0;
  return CodePageIsUtf8() ? kFlagUtf8Name : 0;
}

uint32_t NameForWriting(const char* name, size_t size, std::string* stored) {
  return NameForWriting(name, size, StoredNameCharset(), stored);
}

uint32_t NameForWriting(const char* name, size_t size, const std::string& storedCharset,
                        std::string* stored) {
  stored->assign(name, size);
  const uint32_t flags = NameFlagsForWriting(name, size);
  // Nonzero flags also prove that the name is valid UTF-8, which the conversion below takes as its
  // source.
  if (flags == 0 || storedCharset.empty()) return flags;
  // Only a name that reads back as it was: no look-alike, and never the
  // bytes of another name.
  std::string converted;
  std::string back;
  TextConverter toStored("UTF-8", storedCharset);
  TextConverter fromStored(storedCharset, "UTF-8");
  if (!toStored.ConvertAll(*stored, converted) || !fromStored.ConvertAll(converted, back) ||
      back != *stored)
    return flags;
  *stored = converted;
  return 0;
}

bool EntryNameInCodePage(const std::string& stored, uint32_t flags, RecordReader extra,
                         std::string* name, TextConverter* foreign) {
  return EntryNameInCodePage(stored, flags, extra, StoredNameCharset(), name, foreign);
}

bool EntryNameInCodePage(const std::string& stored, uint32_t flags, RecordReader extra,
                         const std::string& storedCharset, std::string* name,
                         TextConverter* foreign) {
  std::string utf8;
  const bool flagged = (flags & kFlagUtf8Name) != 0;
  if (flagged) {
    utf8 = stored;
  } else {
    RecordReader data;
    if (!FindExtraBlock(extra, kUnicodePathId, &data) || !DecodeUnicodePath(data, stored, &utf8))
      utf8.clear();
  }
  if (utf8.empty() || !IsValidUtf8(utf8.data(), utf8.size())) {
    // A caller's converter goes ahead of storedCharset, and its result alone decides the answer.
    if (foreign != nullptr && HasNonAsciiByte(stored.data(), stored.size())) {
      return foreign->ConvertAll(stored, *name);
    }
    *name = stored;
    if (storedCharset.empty() || !HasNonAsciiByte(stored.data(), stored.size())) return true;
    // The process's names are UTF-8; the stored bytes are in the system's
    // own set, as other programs there write them.
    TextConverter fromStored(storedCharset, "UTF-8");
    return fromStored.ConvertAll(stored, *name) && IsValidUtf8(name->data(), name->size());
  }
  if (!HasNonAsciiByte(utf8.data(), utf8.size())) {
    *name = utf8;
    return true;
  }
  return Utf8ToCodePage(utf8, *name);
}

}  // namespace zef
