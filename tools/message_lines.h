// Catalog texts as zef shows them: one line each, whatever line breaks the
// catalog gives them.
#ifndef ZEF_TOOLS_MESSAGE_LINES_H
#define ZEF_TOOLS_MESSAGE_LINES_H

#include <string>

namespace zef::tool {

// The text as one line: every line break, with the blanks around it,
// becomes one space, and blanks at either end go.
std::string OneLine(const std::string& text);

// A status number written in front of a message reads "-102 with ...", not
// "-102with ...".
std::string SpacedAfterNumber(const std::string& line);

// True for the catalog's lone "Error" that leads the name of a failed ZIP
// operation, in English or Japanese (UTF-8 or Shift_JIS).
bool IsLoneError(const std::string& line);

}  // namespace zef::tool

#endif
