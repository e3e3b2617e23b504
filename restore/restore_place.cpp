#include "restore/restore_place.h"

#include "console/password_file.h"
#include "console/run_state.h"
#include "fbaccess/client_library.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/trusted_path.h"
#include "restore/restore_failure.h"
#include "settings/backup_settings.h"
#include "settings/settings_file.h"

namespace orv {

RestorePlace TakeRestorePlace() {
  Env* env = Env::Current();
  RestorePlace place;
  place.program_folder = FolderPartOf(env->ExecutablePath());
  place.backup_folder = place.program_folder + kBackupFolderName + kPathSeparator;
  const std::string settings_path = place.program_folder + kSettingsFileName;
  const std::string unsafe = FirstUnsafePlace({env->ExecutablePath(), settings_path});
  if (!unsafe.empty()) {
    throw ERestoreFailure(UnsafePermissionsText(unsafe) + " Nothing was done.");
  }
  bool busy = false;
  std::string reason;
  place.lock = env->LockFile(place.program_folder + kRunLockFileName, &busy, &reason);
  if (!place.lock) {
    throw ERestoreFailure(
        busy
            ? "a backup run is in progress; nothing was done"
            : "could not lock " + EscapeControlCharacters(place.program_folder + kRunLockFileName) +
                  ": " + TrimSystemReason(reason) + "; nothing was done");
  }
  if (!env->FileExists(settings_path)) {
    throw ERestoreFailure(std::string(kSettingsFileName) +
                          " not found beside the program; nothing was done");
  }
  try {
    SettingsFile file(settings_path);
    place.plan = PlanRun(ReadBackupSettings(file, BackupSettings::ConsoleDefaults()));
  } catch (const Error& error) {
    throw ERestoreFailure("could not read " + std::string(kSettingsFileName) + ": " +
                          DescribeError(error) + "; nothing was done");
  }
  const std::string library = UnsafeClientLibraryPlace(place.plan.client_library);
  if (!library.empty()) {
    throw ERestoreFailure(UnsafePermissionsText(library) + " Nothing was done.");
  }
  if (!place.plan.password_file.empty()) {
    std::string failure;
    std::optional<std::string> password = ReadPasswordFile(place.plan.password_file, &failure);
    if (!password) throw ERestoreFailure(failure + " Nothing was done.");
    place.password = std::move(*password);
  }
  return place;
}

}  // namespace orv
