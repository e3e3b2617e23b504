// ORV_RezoravOvudedUzide: the window that configures and schedules the nightly backup.
#include "setup/setup_main.h"

int main(int argc, char** argv) {
  return orv::RunSetupProgram(argc, argv);
}
