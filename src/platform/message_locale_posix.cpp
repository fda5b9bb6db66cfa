/*
 * Gets the message locale and codesets from the C library; a codeset is sought in the installed
 * locale, then in the name, then in the current locale.
 */
#include <langinfo.h>
#include <locale.h>

#include "platform/message_locale.h"

namespace zef {
namespace {

std::string InstalledLocaleCodeset(const std::string& name) {
  // A separate locale object answers the question without changing the locale the process runs in.
  locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return std::string();
  const char* codeset = nl_langinfo_l(CODESET, locale);
  // Copied before freelocale, since the codeset string may belong to the locale object.
  std::string result = codeset != nullptr ? codeset : "";
  freelocale(locale);
  return result;
}

}  // namespace

std::string SystemMessageLocaleName() {
  const char* name = setlocale(LC_MESSAGES, nullptr);
  return name != nullptr ? name : "C";
}

std::string LocaleCharset(const std::string& name) {
  std::string charset = InstalledLocaleCodeset(name);
  if (charset.empty()) charset = CodesetOfLocaleName(name);
  if (charset.empty()) {
    const char* current = nl_langinfo(CODESET);
    charset = current != nullptr ? current : "";
  }
  return charset;
}

}  // namespace zef
