// The folder where the Firebird server writes the backup file. The server runs as an
// account of its own, so it gets a folder of its own inside the program folder: root's
// program folder, programs and settings stay writable by root alone.
#pragma once

#include <string>

#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

// Makes folder when it is missing, for the server's account to write in
// (Env::MakeFolderForServer); a folder that exists is left as it is. False with the reason
// when it cannot be made.
bool MakeServerFolder(const std::string& folder, std::string* reason);

// Makes BackupFolder when it is missing, for the server's account to write in
// (Env::MakeFolderForServer). A folder that exists is left as it is. Hands back "### Abnormal
// Termination. Can't create new .FBK file." after logging the reason when the folder cannot be
// made.
[[nodiscard]] StageResult PrepareBackupFolder(RunState& state);

}  // namespace orv
