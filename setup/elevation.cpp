/*
 * Checks administrator rights through Env and, lacking them, starts an elevated copy; when that
 * copy did not start, a warning box explains why before the process exits with code 0.
 */
#include "setup/elevation.h"

#include <QApplication>
#include <memory>

#include "platform/compiler.h"
#include "platform/env.h"
#include "setup/message_box.h"

namespace orv {

bool IsProcessElevated() {
  return Env::Current()->IsElevated();
}

void RelaunchElevated() {
  Env* env = Env::Current();
  const ElevationOutcome outcome = env->StartElevatedCopy();
  if (outcome != ElevationOutcome::kStarted) {
    // No application object exists yet on this path; the box needs one.
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) {
      // Qt requires argc and argv to outlive the application object, so they are static rather
      // than locals of this call.
      static int argc = 1;
      static char name[] = "ORV_RezoravOvudedUzide";
      static char* argv[] = {name, nullptr};
      app = std::make_unique<QApplication>(argc, argv);
    }
    ShowMessageBox(nullptr, QMessageBox::Warning, kElevationCaption, env->ElevationAdvice(outcome));
  }
  env->ExitProcess(0);
  ORV_UNREACHABLE();
}

}  // namespace orv
