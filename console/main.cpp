// ORV_RoveRurare_Console: the unattended nightly backup run. Takes no arguments; every
// setting comes from the settings file beside the program.
#include "console/run_driver.h"
#include "platform/env.h"

int main() {
  // The run's files hold the whole database: whatever it creates is its owner's alone.
  orv::Env::Current()->MakeNewFilesPrivate();
  // Lives until the process ends inside the run; never released.
  static orv::RunState state;
  orv::RunUnattendedBackup(state);
}
