#include <windows.h>

#include "platform/message_locale.h"

namespace zef {
namespace {

std::string LocaleField(LCID locale, LCTYPE field) {
  char text[16];
  const int length = GetLocaleInfoA(locale, field, text, sizeof text);
  return length > 1 ? std::string(text, static_cast<size_t>(length - 1)) : std::string();
}

}  // namespace

// The language the user reads the system's texts in, with the ANSI code
// page the texts are written in: "ja_JP.932", "en_US.1252".
std::string SystemMessageLocaleName() {
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  const std::string language = LocaleField(locale, LOCALE_SISO639LANGNAME);
  if (language.empty()) return "C";
  const std::string country = LocaleField(locale, LOCALE_SISO3166CTRYNAME);
  return language + (country.empty() ? "" : "_" + country) + "." + std::to_string(GetACP());
}

std::string LocaleCharset(const std::string& name) {
  const std::string charset = CodesetOfLocaleName(name);
  return charset.empty() ? "CP" + std::to_string(GetACP()) : charset;
}

}  // namespace zef
