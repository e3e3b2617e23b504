// Helpers of the console's tests that attack a run as other accounts do: the attacker's
// account and folders (platform/test_attacker.h) and folders that every account may read.
// Linux only.
#pragma once

#include "console/test_support.h"
#include "platform/test_attacker.h"

namespace orv {

// A temporary folder of root's that everyone may pass through and read, but only root
// may change; what root creates there by mistake can be seen.
class OpenTempFolder : public TempFolder {
 public:
  OpenTempFolder();
};

}  // namespace orv
