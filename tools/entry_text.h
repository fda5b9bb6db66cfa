// How zef shows an entry to a person: its name with control characters
// escaped, its date, time and mode.
#ifndef ZEF_TOOLS_ENTRY_TEXT_H
#define ZEF_TOOLS_ENTRY_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zef::tool {

// The name with every control byte (below 0x20, and 0x7F) shown as unzip
// shows it: ^ and a letter (^A, ^@ for a zero byte, ^? for DEL). Other
// bytes stay as they are.
std::string DisplayName(const char* name, size_t length);
std::string DisplayName(const std::string& name);
// DisplayName's text put at the end of text.
void AppendDisplayName(std::string& text, const char* name, size_t length);

// value in decimal after fill bytes that make it width long at least, as
// printf's %*u (' ') and %0*u ('0') give it: listings of many entries are
// written without printf's cost per field.
void AppendNumber(std::string& text, uint64_t value, size_t width, char fill);

// "2024-05-03" and "09:05".
std::string DateText(unsigned year, unsigned month, unsigned day);
std::string TimeText(unsigned hour, unsigned minute);

// The mode as ls shows it ("-rwxr-xr-x", "drwxr-xr-x", "lrwxrwxrwx",
// "drwxrwxrwt") from st_mode bits.
std::string ModeText(uint32_t mode);

}  // namespace zef::tool

#endif
