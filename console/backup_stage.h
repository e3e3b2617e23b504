// The database backup stage: the server backs the application database up into
// ProgramFolder + BackupFileName through its service manager, and the server's
// progress lines go into the run log.
#pragma once

#include "console/run_state.h"

namespace orv {

// Returns only when the backup service has finished without an error and the backup
// file exists; otherwise ends the run through FinishRun.
//
// The server may report that it no longer runs while its last lines, and the error of
// a failed backup, still wait in its output; every line is read until the empty line
// that ends the output, so a backup that failed part-way never passes as a good one.
void RunDatabaseBackup(RunState& state);

}  // namespace orv
