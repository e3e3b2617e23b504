#include "setup/elevation.h"

#include <QApplication>
#include <memory>

#include "platform/env.h"
#include "setup/message_box.h"

namespace orv {
namespace {

// pkexec's own exit codes: authorization refused or failed (127), prompt dismissed (126).
constexpr int kPkexecNotAuthorized = 127;
constexpr int kPkexecDismissed = 126;

}  // namespace

bool IsProcessElevated() {
  return Env::Current()->IsElevated();
}

std::vector<std::string> ElevatedCommandLine(const std::string& program_path) {
  Env* env = Env::Current();
  std::vector<std::string> command = {"pkexec", "/usr/bin/env"};
  for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
    std::string value = env->GetEnvVar(name);
    // Without XAUTHORITY the X server's cookie lies in the user's home, which root's
    // HOME no longer points to.
    if (value.empty() && std::string(name) == "XAUTHORITY" && !env->GetEnvVar("DISPLAY").empty()) {
      std::string home = env->GetEnvVar("HOME");
      if (!home.empty() && env->FileExists(home + "/.Xauthority")) value = home + "/.Xauthority";
    }
    if (!value.empty()) command.push_back(std::string(name) + "=" + value);
  }
  command.push_back(program_path);
  return command;
}

void RelaunchElevated() {
  Env* env = Env::Current();
  int exit_code = 0;
  bool started = env->RunProcess(ElevatedCommandLine(env->ExecutablePath()), &exit_code);
  if (!started || exit_code == kPkexecNotAuthorized || exit_code == kPkexecDismissed) {
    // No application object exists yet on this path; the box needs one.
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) {
      static int argc = 1;
      static char name[] = "ORV_RezoravOvudedUzide";
      static char* argv[] = {name, nullptr};
      app = std::make_unique<QApplication>(argc, argv);
    }
    ShowMessageBox(nullptr, QMessageBox::Warning, kElevationCaption, kElevationText);
  }
  env->ExitProcess(0);
  __builtin_unreachable();
}

}  // namespace orv
