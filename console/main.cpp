// ORV_RoveRurare_Console: the unattended nightly backup run. Takes no arguments; every
// setting comes from the settings file beside the program.
#include "console/run_driver.h"

int main() {
  // Lives until the process ends inside the run; never released.
  static orv::RunState state;
  orv::RunUnattendedBackup(state);
}
