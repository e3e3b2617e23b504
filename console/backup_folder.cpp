#include "console/backup_folder.h"

#include "platform/env.h"
#include "platform/text.h"

namespace orv {

StageResult PrepareBackupFolder(RunState& state) {
  Env* env = Env::Current();
  if (env->DirectoryExists(state.BackupFolder)) return std::nullopt;
  std::string reason;
  if (!env->MakeFolderForServer(state.BackupFolder, &reason)) {
    state.RunLog.Stamped("### Could not create " + EscapeControlCharacters(state.BackupFolder) +
                         ": " + reason);
    return AbnormalEnding("### Abnormal Termination. Can't create new .FBK file.");
  }
  return std::nullopt;
}

}  // namespace orv
