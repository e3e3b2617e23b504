#include "platform/pkexec_elevation.h"

#include "platform/env.h"

namespace orv {
namespace {

// pkexec's own exit codes: authorization refused or failed (127), prompt dismissed (126).
constexpr int kPkexecNotAuthorized = 127;
constexpr int kPkexecDismissed = 126;

// The X server's cookie file of this session. Without XAUTHORITY it lies in the user's
// home, which root's HOME no longer points to, so it is named explicitly.
std::string XAuthorityFile(Env* env) {
  std::string file = env->GetEnvVar("XAUTHORITY");
  if (file.empty() && !env->GetEnvVar("DISPLAY").empty()) {
    std::string home = env->GetEnvVar("HOME");
    if (!home.empty() && env->FileExists(home + "/.Xauthority")) file = home + "/.Xauthority";
  }
  return file;
}

}  // namespace

bool PolkitActionNamesProgram(Env* env, const std::string& policy_file,
                              const std::string& program_path) {
  std::string policy;
  if (!env->ReadFile(policy_file, &policy)) return false;
  return policy.find("<annotate key=\"org.freedesktop.policykit.exec.path\">" + program_path +
                     "</annotate>") != std::string::npos;
}

std::vector<std::string> ElevatedCommandLine(Env* env, const std::string& program_path,
                                             bool named_action) {
  if (named_action) return {"pkexec", program_path};
  std::vector<std::string> command = {"pkexec", "/usr/bin/env"};
  for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
    std::string value =
        std::string(name) == "XAUTHORITY" ? XAuthorityFile(env) : env->GetEnvVar(name);
    if (!value.empty()) command.push_back(std::string(name) + "=" + value);
  }
  command.push_back(program_path);
  return command;
}

bool StartElevatedCopyThroughPkexec(Env* env) {
  const std::string program = env->ExecutablePath();
  const bool named_action = PolkitActionNamesProgram(env, kPolkitPolicyFile, program);
  // pkexec passes DISPLAY and XAUTHORITY on to a named action as this process holds them.
  const std::string xauthority = XAuthorityFile(env);
  if (named_action && !xauthority.empty()) env->SetEnvVar("XAUTHORITY", xauthority);
  int exit_code = 0;
  const bool started = env->RunProcess(ElevatedCommandLine(env, program, named_action), &exit_code);
  return started && exit_code != kPkexecNotAuthorized && exit_code != kPkexecDismissed;
}

}  // namespace orv
