// Where the restore program works: its own folder, the settings file beside it, the
// plan the nightly run would follow, and the nightly run's lock, taken as the run takes
// them, so that a restore and a run never share the backup folder.
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"
#include "settings/run_plan.h"

namespace orv {

struct RestorePlace {
  std::string program_folder;  // ends with a separator
  std::string backup_folder;   // the server's folder in it, ends with a separator
  RunPlan plan;
  std::unique_ptr<FileLock> lock;  // the run's lock, held until the program ends
  // The archives' password from the plan's password file; empty without one. It is
  // never printed.
  std::string password;
};

// Checks the program and its settings file as the nightly run does (FirstUnsafePlace),
// takes the run's lock (kRunLockFileName), reads the settings file into the run's plan,
// checks the client library the plan names (UnsafeClientLibraryPlace) and reads the
// password file the plan names as the run reads it (ReadPasswordFile). Raises
// ERestoreFailure with what stands in the way; nothing has been made then.
RestorePlace TakeRestorePlace();

}  // namespace orv
