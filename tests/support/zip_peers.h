// The four ZIP tools that check an archive: Info-ZIP unzip -t, Python's
// zipfile.testzip(), bsdtar -tf (libarchive) and 7z t (p7zip).
#ifndef ZEF_TESTS_SUPPORT_ZIP_PEERS_H
#define ZEF_TESTS_SUPPORT_ZIP_PEERS_H

#include <string>

namespace zef::test {

// The checkers that are not installed, by program name; empty when all are.
std::string MissingPeerCheckers();
// Empty when every checker accepts the archive; otherwise what each one
// that refused it said. with7z false leaves 7z out.
std::string PeerComplaints(const std::string& archive, bool with7z = true);

}  // namespace zef::test

#endif
