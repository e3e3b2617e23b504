#include "setup/safe_layout.h"

#include "fbaccess/client_library.h"
#include "platform/env.h"
#include "platform/trusted_path.h"
#include "settings/backup_settings.h"
#include "setup/scheduled_task.h"

namespace orv {

std::string UnsafeLayoutText(const std::string& exe_folder, const std::string& client_library) {
  std::string unsafe = FirstUnsafePlace({Env::Current()->ExecutablePath(),
                                         exe_folder + kConsoleProgramName + kProgramFileSuffix,
                                         exe_folder + kSettingsFileName});
  if (unsafe.empty()) unsafe = UnsafeClientLibraryPlace(client_library);
  return unsafe.empty() ? std::string() : UnsafePermissionsText(unsafe);
}

}  // namespace orv
