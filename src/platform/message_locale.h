// Which language and character set the host's message locale asks for.
#ifndef ZEF_PLATFORM_MESSAGE_LOCALE_H
#define ZEF_PLATFORM_MESSAGE_LOCALE_H

#include <string>

namespace zef {

// The message locale's name as the host set it (setlocale(LC_MESSAGES,
// NULL)), or the name set with SetMessageLocaleOverride.
std::string MessageLocaleName();

// The name without the override: setlocale(LC_MESSAGES, NULL) on Linux; on
// Windows the user's UI language and the ANSI code page ("ja_JP.932").
std::string SystemMessageLocaleName();

// The codeset part of a locale name ("ja_JP.UTF-8" gives "UTF-8"; digits
// read as a code page, "932" gives "CP932"); "" when it has none.
std::string CodesetOfLocaleName(const std::string& name);

// Tests choose a locale by name without installing it; null goes back to
// the host's locale.
void SetMessageLocaleOverride(const char* name);

// "ja", "ja_JP", "ja_JP.UTF-8", "ja_JP.eucJP@euro", "Japanese_Japan.932"...
bool IsJapaneseLocaleName(const std::string& name);

// The character set of the named locale: the installed locale's own codeset
// when there is one, otherwise the codeset part of the name ("932" reads as
// "CP932"), otherwise the codeset of the current character-type locale.
std::string LocaleCharset(const std::string& name);

// True for the names of Shift_JIS and its Windows form, code page 932.
bool IsShiftJisCharset(const std::string& charset);

}  // namespace zef

#endif
