// One level of a folder chain: tested, and made when it is missing.
#ifndef ZEF_PLATFORM_FOLDER_CREATION_H
#define ZEF_PLATFORM_FOLDER_CREATION_H

namespace zef {

// 0 when the name exists or was created now; -1 with errno otherwise:
// ENOENT when a folder above is missing, EEXIST when someone else made it
// between the test and the creation, EACCES when access is refused.
int TestOrCreateFolder(const char* nativePath);

}  // namespace zef

#endif
