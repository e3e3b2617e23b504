// The compression stage: packs the database backup file, and when the settings ask for
// it the application's document folder, into the working archive ArchiveName in the
// current directory.
#pragma once

#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

// Writes the working archive with the zip writer: every file named BackupFileName in
// BackupFolder and its subfolders, then (with IncludeDocuments) the whole tree below
// DocumentsFolder. Every file left out of the archive (unreadable, or a duplicate of a
// name already in it) gets a log line naming it. Hands back the failed ending
// "### Abnormal Termination. Error while compressing." when the writer raises an error
// or when today's backup file is not in the written archive.
[[nodiscard]] StageResult CompressBackup(RunState& state);

}  // namespace orv
