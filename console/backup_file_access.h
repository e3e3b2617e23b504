// The backup file once the server has finished it. It lies in a folder the server's
// account can write to, so that account could have put anything under its name.
#pragma once

#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

// Closes the backup file in ProgramFolder to others (Env::CloseFileToOthers: its owner,
// the server's account, reads and writes, and nobody else writes) without following a
// link. Hands back the failed ending, whose message gives the reason, when
// it is not a regular file or its mode cannot be set.
[[nodiscard]] StageResult CloseBackupFileToOthers(RunState& state);

}  // namespace orv
