// Names Windows does not give a file as they stand: it opens a device for
// them, opens a stream of another file, or drops part of the name. An
// entry that holds such a component is refused where the system does so.
#ifndef ZEF_PLATFORM_FILE_NAMES_H
#define ZEF_PLATFORM_FILE_NAMES_H

#include <string>

namespace zef {

// True when Windows refuses component (one name, no separator) as the name
// of a file of its own: a device name (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9, in any case, alone or before an extension), a character
// Windows forbids in names (< > : " | ? * and the control characters; ':'
// names a stream of another file), or a dot or blank at the end, which
// Windows drops. "." and ".." are left to the rules of their own. Read by
// characters of the current code page: a second byte is never taken for
// one of these characters.
bool IsNameWindowsRefuses(const std::string& component);

// True when a component of path (split at '/' and '\', by characters) is
// one Windows refuses.
bool PathHoldsNameWindowsRefuses(const std::string& path);

// PathHoldsNameWindowsRefuses on Windows; false on systems that take such
// names as they are.
bool SystemRefusesNameIn(const std::string& path);

}  // namespace zef

#endif
