// Which entries a command works on: shell-style patterns, as unzip and
// zip -x take them.
#ifndef ZEF_TOOLS_ENTRY_SELECTION_H
#define ZEF_TOOLS_ENTRY_SELECTION_H

#include <string>

namespace zef::tool {

// True when pattern has *, ? or [ outside a backslash escape.
bool HasWildcards(const std::string& pattern);

// Shell-style match of the whole text: * any run of bytes ('/' included,
// as unzip and zip match), ? one byte, [abc], [a-z] and [!abc] one byte of
// a set, \x the byte x itself. Bytes compare exactly.
bool MatchPattern(const std::string& pattern, const std::string& text);

// True when a pattern of -x leaves the entry out: it matches the name, or,
// for a folder, the name without its final '/'.
bool Excluded(const std::string& pattern, const std::string& name);

}  // namespace zef::tool

#endif
