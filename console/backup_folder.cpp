#include "console/backup_folder.h"

#include "platform/env.h"
#include "platform/text.h"

namespace orv {

bool MakeServerFolder(const std::string& folder, std::string* reason) {
  Env* env = Env::Current();
  return env->DirectoryExists(folder) || env->MakeFolderForServer(folder, reason);
}

StageResult PrepareBackupFolder(RunState& state) {
  std::string reason;
  if (!MakeServerFolder(state.BackupFolder, &reason)) {
    state.RunLog.Stamped("### Could not create " + EscapeControlCharacters(state.BackupFolder) +
                         ": " + reason);
    return AbnormalEnding("### Abnormal Termination. Can't create new .FBK file.");
  }
  return std::nullopt;
}

}  // namespace orv
