// ORV_RoveRurare_Console: the unattended nightly backup run. Started without arguments,
// as the scheduler starts it, it runs; every setting comes from the settings file beside
// the program. "--help" and "--version" answer and end, and any other argument is refused,
// before the run makes any file or takes its lock.
#include <optional>

#include "console/console_about.h"
#include "console/run_driver.h"
#include "platform/env.h"
#include "platform/program_arguments.h"

int main(int argc, char** argv) {
  if (const std::optional<int> answered =
          orv::AnswerProgramArguments(argc, argv, orv::ConsoleProgramAbout(ORV_VERSION))) {
    return *answered;
  }
  // The run's files hold the whole database: whatever it creates is its owner's alone.
  orv::Env::Current()->MakeNewFilesPrivate();
  // Lives until the process ends inside the run; never released.
  static orv::RunState state;
  orv::RunUnattendedBackup(state);
}
