#include "platform/message_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>

#include "platform/code_page.h"

namespace zef {
namespace {

bool override_set = false;
std::string override_name;

std::string InstalledLocaleCodeset(const std::string& name) {
  locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return std::string();
  const char* codeset = nl_langinfo_l(CODESET, locale);
  std::string result = codeset != nullptr ? codeset : "";
  freelocale(locale);
  return result;
}

std::string CodesetOfName(const std::string& name) {
  const std::string::size_type dot = name.find('.');
  if (dot == std::string::npos) return std::string();
  std::string codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
  bool digits = !codeset.empty();
  for (char c : codeset) digits = digits && std::isdigit(static_cast<unsigned char>(c)) != 0;
  return digits ? "CP" + codeset : codeset;
}

}  // namespace

std::string MessageLocaleName() {
  if (override_set) return override_name;
  const char* name = setlocale(LC_MESSAGES, nullptr);
  return name != nullptr ? name : "C";
}

void SetMessageLocaleOverride(const char* name) {
  override_set = name != nullptr;
  override_name = name != nullptr ? name : "";
}

bool IsJapaneseLocaleName(const std::string& name) {
  if (name.compare(0, 8, "Japanese") == 0) return true;
  if (name.compare(0, 2, "ja") != 0) return false;
  return name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@';
}

std::string LocaleCharset(const std::string& name) {
  std::string charset = InstalledLocaleCodeset(name);
  if (charset.empty()) charset = CodesetOfName(name);
  if (charset.empty()) {
    const char* current = nl_langinfo(CODESET);
    charset = current != nullptr ? current : "";
  }
  return charset;
}

bool IsShiftJisCharset(const std::string& charset) {
  return CodePageOfCodeset(charset.c_str()) == 932;
}

}  // namespace zef
