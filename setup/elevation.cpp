#include "setup/elevation.h"

#include <QApplication>
#include <memory>

#include "platform/compiler.h"
#include "platform/env.h"
#include "setup/message_box.h"

namespace orv {
namespace {

// pkexec's own exit codes: authorization refused or failed (127), prompt dismissed (126).
constexpr int kPkexecNotAuthorized = 127;
constexpr int kPkexecDismissed = 126;

// The X server's cookie file of this session. Without XAUTHORITY it lies in the user's
// home, which root's HOME no longer points to, so it is named explicitly.
std::string XAuthorityFile() {
  Env* env = Env::Current();
  std::string file = env->GetEnvVar("XAUTHORITY");
  if (file.empty() && !env->GetEnvVar("DISPLAY").empty()) {
    std::string home = env->GetEnvVar("HOME");
    if (!home.empty() && env->FileExists(home + "/.Xauthority")) file = home + "/.Xauthority";
  }
  return file;
}

}  // namespace

bool IsProcessElevated() {
  return Env::Current()->IsElevated();
}

bool PolkitActionNamesProgram(const std::string& policy_file, const std::string& program_path) {
  std::string policy;
  if (!Env::Current()->ReadFile(policy_file, &policy)) return false;
  return policy.find("<annotate key=\"org.freedesktop.policykit.exec.path\">" + program_path +
                     "</annotate>") != std::string::npos;
}

std::vector<std::string> ElevatedCommandLine(const std::string& program_path, bool named_action) {
  if (named_action) return {"pkexec", program_path};
  Env* env = Env::Current();
  std::vector<std::string> command = {"pkexec", "/usr/bin/env"};
  for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
    std::string value = std::string(name) == "XAUTHORITY" ? XAuthorityFile() : env->GetEnvVar(name);
    if (!value.empty()) command.push_back(std::string(name) + "=" + value);
  }
  command.push_back(program_path);
  return command;
}

void RelaunchElevated() {
  Env* env = Env::Current();
  int exit_code = 0;
  std::string program = env->ExecutablePath();
  bool named_action = PolkitActionNamesProgram(kPolkitPolicyFile, program);
  // pkexec passes DISPLAY and XAUTHORITY on to a named action as this process holds them.
  std::string xauthority = XAuthorityFile();
  if (named_action && !xauthority.empty()) env->SetEnvVar("XAUTHORITY", xauthority);
  bool started = env->RunProcess(ElevatedCommandLine(program, named_action), &exit_code);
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
  ORV_UNREACHABLE();
}

}  // namespace orv
