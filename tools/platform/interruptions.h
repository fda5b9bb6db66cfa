// Interruptions of a command-line host: SIGINT, SIGTERM and SIGHUP on
// Linux; Ctrl+C, Ctrl+Break and a closed console on Windows. Used by zef,
// not by the library.
#ifndef ZEF_TOOLS_PLATFORM_INTERRUPTIONS_H
#define ZEF_TOOLS_PLATFORM_INTERRUPTIONS_H

#include <functional>
#include <string>
#include <vector>

namespace zef {

// From this call on an interruption no longer ends the process at once:
// report runs with the signal number (SIGINT 2, SIGTERM 15, SIGHUP 1; the
// same numbers stand for the Windows events) on a thread of its own, where
// ordinary work is allowed, and the process then ends with 128 + that
// number. Called once per process.
void HandleInterruptions(std::function<void(int)> report);

// The signal's usual name ("SIGINT") for a number HandleInterruptions hands
// over.
const char* InterruptionName(int number);

// The process's id, as working files carry it in their names.
long CurrentProcessId();

// Removes the files whose names begin with prefix from the folder of path
// and, when path is a link, from the folder of the file it leads to.
void RemoveFilesBeside(const std::string& path, const std::string& prefix);

// Removes the working files that builds of processes no longer running
// left beside path (in its folder and, when path is a link, in the folder
// of the file it leads to): a build killed outright has no chance to. The
// process id is in each name (WorkingFileProcessId); the files of running
// processes, this one's included, stay. Returns the paths removed.
std::vector<std::string> RemoveStaleWorkingFiles(const std::string& path);

}  // namespace zef

#endif
