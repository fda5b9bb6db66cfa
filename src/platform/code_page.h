// The process's multibyte code page and its double-byte lead bytes.
#ifndef ZEF_PLATFORM_CODE_PAGE_H
#define ZEF_PLATFORM_CODE_PAGE_H

namespace zef {

// 0 for a single-byte code page (UTF-8 counts as one: none of its bytes can
// be taken for '\' or '/'); 932, 936, 949 or 950 for the double-byte ones.
// Follows the codeset of the LC_CTYPE locale the host set.
int CurrentCodePage();

// The code page as the system gives it, whatever the override says: the
// LC_CTYPE codeset on Linux, the ANSI code page on Windows.
int SystemCodePage();

// The code page of a codeset name as nl_langinfo(CODESET) gives it
// ("SHIFT_JIS", "GBK", "UTF-8"...): 932, 936, 949, 950, or 0 for the
// single-byte ones and UTF-8.
int CodePageOfCodeset(const char* codeset);

// True when byte starts a double-byte character in codePage.
bool IsLeadByteInCodePage(int codePage, unsigned char byte);

// Tests run the double-byte paths without installing a locale: a code page
// set here wins over the locale until it is reset with -1.
void SetCodePageOverride(int codePage);

}  // namespace zef

#endif
