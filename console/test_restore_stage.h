// The optional test restore: proof that today's backup file restores, before any archive
// of it is copied to the destination.
#pragma once

#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

// The temporary database that the test restore makes beside the backup file is named
// so, as CreateTempFile names its files: the server's account, which may write in that
// folder, cannot know the name beforehand.
inline constexpr char TestRestoreDatabasePrefix[] = "ORVBackup-test-restore-";

// When TestRestore is set: has the server restore BackupFileName (in BackupFolder)
// through its service manager into a new TestRestoreDatabasePrefix name beside it,
// attaches to the
// restored database and checks that it is online (a restore that stopped early leaves
// it shut down) and lists the same user tables as the live one
// (through Connection). The temporary database is dropped again however the stage ends,
// by a failure, an error or an exception passing through; what stands under its name
// is dropped only when it is neither a link (which is removed itself) nor the live
// database's file. When the folder has less free space than twice the backup file's
// size the restore is skipped with a warning (in the log and the notice), since it must
// never fill the volume the live database may share. Sets TestRestoreResult. Hands back
// the failed ending when the restore or the check fails.
[[nodiscard]] StageResult TestRestoreBackup(RunState& state);

}  // namespace orv
