#include "console/backup_file_access.h"

#include "platform/env.h"
#include "platform/text.h"

namespace orv {

StageResult CloseBackupFileToOthers(RunState& state) {
  const std::string path = state.BackupFolder + BackupFileName;
  std::string reason;
  if (Env::Current()->CloseFileToOthers(path, &reason)) return std::nullopt;
  return AbnormalEnding("### Abnormal Termination. Unusable backup file " +
                        EscapeControlCharacters(path) + ": " + TrimSystemReason(reason) + ".");
}

}  // namespace orv
