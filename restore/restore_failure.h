// The one failure of a restore program's command: its message says what failed and what
// was left behind, and the program prints it as its "error: ..." line.
#pragma once

#include "platform/error.h"

namespace orv {

ORV_DECLARE_ERROR(ERestoreFailure, Error);

}  // namespace orv
