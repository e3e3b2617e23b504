// ORV_RezoravOvudedUzide: the window that configures and schedules the nightly backup.
// "--help" and "--version" answer and end, and any other argument is refused, before the
// elevation check and before the application object needs a display.
#include <optional>

#include "platform/program_arguments.h"
#include "setup/setup_about.h"
#include "setup/setup_main.h"

int main(int argc, char** argv) {
  if (const std::optional<int> answered =
          orv::AnswerProgramArguments(argc, argv, orv::SetupProgramAbout(ORV_VERSION))) {
    return *answered;
  }
  return orv::RunSetupProgram(argc, argv);
}
