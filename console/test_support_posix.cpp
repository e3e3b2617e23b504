// The console tests' helpers that differ on Linux: the program folder the run trusts and
// folders that every account may read.
#include "console/test_support_posix.h"

namespace orv {

// A TempFolder made by root is root's, 0700, in a folder of root's that nobody else may
// change: the run trusts it as it is.
void TrustAsProgramFolder(const TempFolder&, TestEnv&) {}

OpenTempFolder::OpenTempFolder() {
  OpenToReaders();
}

}  // namespace orv
