// The database backup stage: the server backs the application database up into
// BackupFolder + BackupFileName through its service manager, and the server's
// progress lines go into the run log.
#pragma once

#include "console/compress_stage.h"
#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

// Returns nothing when the backup service has finished without an error and the backup
// file exists; otherwise the failed ending, after logging the service's error.
//
// The server may report that it no longer runs while its last lines, and the error of
// a failed backup, still wait in its output; every line is read until the empty line
// that ends the output, so a backup that failed part-way never passes as a good one.
//
// While the server works, compression is polled: it starts as soon as the backup file
// exists. A failed backup discards it with its partial archive; after a good one the
// compression stage finishes it.
[[nodiscard]] StageResult RunDatabaseBackup(RunState& state, BackupCompression& compression);

}  // namespace orv
