/*
 * Picks the transform for a source by its extension: the text from the last dot on, in lower case,
 * is looked up in the rules in list order, and the first match wins.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "zefarchiver/writer.h"

ZEFTransform* ZEFTransformRule::Find(const ZEFTransformRule* first, const char* path) {
  if (path == nullptr) return nullptr;
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return nullptr;
  std::string extension(dot);
  for (char& c : extension) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (const ZEFTransformRule* rule = first; rule != nullptr; rule = rule->next) {
    if (rule->extensions == nullptr) continue;
    for (const std::string& candidate : *rule->extensions) {
      // Candidates are compared as they stand, so they need the dot and lower case: "A.JS" looks
      // for ".js".
      if (candidate == extension) return rule->transform;
    }
  }
  return nullptr;
}
