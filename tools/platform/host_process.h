// Process services of a command-line host: its console, its current
// folder. Used by zef, not by the library.
#ifndef ZEF_TOOLS_PLATFORM_HOST_PROCESS_H
#define ZEF_TOOLS_PLATFORM_HOST_PROCESS_H

#include <ctime>
#include <string>

namespace zef {

// True when standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

// True when standard output is a terminal (a console on Windows).
bool StandardOutputIsTerminal();

// True when standard input is a terminal (a console on Windows): someone
// is there to answer a question.
bool StandardInputIsTerminal();

// The width of the terminal behind standard error in columns; 80 when it
// cannot be told.
int StandardErrorColumns();

// The local time-zone fields of a moment; false when it has none.
bool LocalTimeFields(std::time_t seconds, std::tm& fields);

// A console shows the process's text in the process's code page (UTF-8
// where zef.exe's manifest makes it so) until the process ends; nothing
// on Linux, where the terminal takes the locale's bytes.
void ShowProcessCodePageOnConsole();

// Standard output passes bytes unchanged (no newline translation).
void SetStandardOutputBinary();

// A write to a pipe whose reader has gone fails (EPIPE) instead of ending
// the process; nothing on Windows, where such a write only fails.
void LetWritesToClosedPipesFail();

// Makes path the current folder; false, with the system's reason, when it
// cannot be entered.
bool ChangeCurrentFolder(const std::string& path, std::string& reason);

}  // namespace zef

#endif
