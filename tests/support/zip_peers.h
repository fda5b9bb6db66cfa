// The four ZIP tools that check an archive: Info-ZIP unzip -t, Python's
// zipfile.testzip(), bsdtar -tf (libarchive) and 7z t (p7zip).
#ifndef ZEF_TESTS_SUPPORT_ZIP_PEERS_H
#define ZEF_TESTS_SUPPORT_ZIP_PEERS_H

#include <string>
#include <vector>

namespace zef::test {

// The checkers that are not installed, by program name; empty when all are.
std::string MissingPeerCheckers();
// Empty when every checker accepts the archive; otherwise what each one
// that refused it said. with7z false leaves 7z out.
std::string PeerComplaints(const std::string& archive, bool with7z = true);

// Checks an archive made by the code under test with the peers, and that
// Python's zipfile finds exactly names there (UTF-8; a name without the
// UTF-8 flag read in the code page it was written in), when names is not
// empty. Empty when all is well, or what was wrong. On Windows, where the
// peers cannot run, the archive is kept instead, with the names and the
// ANSI code page beside it, for the Linux side to check after the tests
// (tests/support/check_kept_archives.sh, a ctest fixture): then empty.
std::string CheckWithPeers(const std::string& archive, const std::vector<std::string>& names = {});

}  // namespace zef::test

#endif
