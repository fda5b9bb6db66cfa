// The process's multibyte code page and its double-byte lead bytes.
#ifndef ZEF_PLATFORM_CODE_PAGE_H
#define ZEF_PLATFORM_CODE_PAGE_H

#include <string>

namespace zef {

// 0 for a single-byte code page (UTF-8 counts as one: none of its bytes can
// be taken for '\' or '/'); 932, 936, 949 or 950 for the double-byte ones.
// Follows the codeset of the LC_CTYPE locale the host set.
int CurrentCodePage();

// The code page as the system gives it, whatever the override says: the
// LC_CTYPE codeset on Linux, the ANSI code page on Windows.
int SystemCodePage();

// The character set as the system gives it, by a name the text converter
// knows: the LC_CTYPE codeset on Linux ("UTF-8" for the plain C locale),
// "CP" and the ANSI code page on Windows.
std::string SystemCharset();

// The code page of a codeset name as nl_langinfo(CODESET) gives it
// ("SHIFT_JIS", "GBK", "UTF-8"...): 932, 936, 949, 950, or 0 for the
// single-byte ones and UTF-8.
int CodePageOfCodeset(const char* codeset);

// True when the names the process hands the library, and takes back, are
// UTF-8: the codeset of the LC_CTYPE locale is UTF-8, or the locale is the
// plain C one, under which Linux takes names as bytes that are UTF-8 by
// convention; on Windows the ANSI code page is 65001. False while a
// double-byte code page is set below.
bool CodePageIsUtf8();

// The name of the process's character set for the text converter: the
// system's (SystemCharset), or CP932... for a double-byte code page set
// below.
std::string CodePageCharset();

// The character set that entry names without the UTF-8 flag are in, when
// it is not the process's own: on Windows, in a process whose ANSI code
// page is UTF-8 (its manifest asks for that), the ANSI code page of the
// system ("CP1252", "CP932"...), in which the system's other programs
// store names. Empty elsewhere, and while a code page is set below: names
// are stored as the process has them.
std::string StoredNameCharset();

// StoredNameCharset as the system gives it, whatever the override says.
std::string SystemStoredNameCharset();

// True when byte starts a double-byte character in codePage.
bool IsLeadByteInCodePage(int codePage, unsigned char byte);

// Tests run the double-byte paths without installing a locale: a code page
// set here wins over the locale until it is reset with -1. kUtf8CodePage
// makes the process's names UTF-8 on every system.
constexpr int kUtf8CodePage = 65001;
void SetCodePageOverride(int codePage);

}  // namespace zef

#endif
