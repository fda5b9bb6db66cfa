/*
 * Chooses between the override and the system's locale name, and reads language and codeset from
 * such names by their text alone.
 */
#include "platform/message_locale.h"

#include <cctype>

#include "platform/code_page.h"

namespace zef {
namespace {

bool override_set = false;
std::string override_name;

}  // namespace

std::string CodesetOfLocaleName(const std::string& name) {
  const std::string::size_type dot = name.find('.');
  if (dot == std::string::npos) return std::string();
  // Without an '@' the length comes out larger than what is left, and substr stops at the end.
  // "ja_JP.eucJP@euro" gives "eucJP".
  std::string codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
  bool digits = !codeset.empty();
  for (char c : codeset) digits = digits && std::isdigit(static_cast<unsigned char>(c)) != 0;
  return digits ? "CP" + codeset : codeset;
}

std::string MessageLocaleName() {
  if (override_set) return override_name;
  return SystemMessageLocaleName();
}

void SetMessageLocaleOverride(const char* name) {
  // The separate flag lets an empty string count as an override.
  override_set = name != nullptr;
  override_name = name != nullptr ? name : "";
}

bool IsJapaneseLocaleName(const std::string& name) {
  if (name.compare(0, 8, "Japanese") == 0) return true;
  if (name.compare(0, 2, "ja") != 0) return false;
  // Whatever follows "ja" must end the language part, so "jam" does not pass. The size test comes
  // first and keeps name[2] within the string.
  return name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@';
}

bool IsShiftJisCharset(const std::string& charset) {
  return CodePageOfCodeset(charset.c_str()) == 932;
}

}  // namespace zef
