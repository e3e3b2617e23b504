// Start-up rights on Windows: the token's elevation, and the elevated copy started
// through the shell; when it did not run, the warning box.
#include <windows.h>

#include "platform/compiler.h"
#include "platform/env.h"
#include "setup/elevation.h"
#include "setup/win32_message_box.h"

namespace orv {

bool IsProcessElevated() {
  return Env::Current()->IsElevated();
}

void RelaunchElevated() {
  Env* env = Env::Current();
  const ElevationOutcome outcome = env->StartElevatedCopy();
  if (outcome != ElevationOutcome::kStarted) {
    ShowMessageBox(nullptr, MB_ICONWARNING, kElevationCaption, env->ElevationAdvice(outcome));
  }
  env->ExitProcess(0);
  ORV_UNREACHABLE();
}

}  // namespace orv
