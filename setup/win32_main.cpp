// ORV_RezoravOvudedUzide on Windows: the window that configures and schedules the nightly
// backup. A process without administrator rights starts an elevated copy of itself and
// ends without a window; no command-line argument is read.
#include <windows.h>

#include "setup/elevation.h"
#include "setup/win32_setup_window.h"

int main() {
  if (!orv::IsProcessElevated()) orv::RelaunchElevated();
  orv::TSetupForm form;
  if (form.Create(::GetModuleHandleW(nullptr))) form.Run();
  return 0;
}
