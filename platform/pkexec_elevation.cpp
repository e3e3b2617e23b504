#include "platform/pkexec_elevation.h"

#include <cassert>

#include "platform/env.h"

namespace orv {
namespace {

// pkexec's own exit codes: prompt dismissed (126); authorization refused or failed, or
// any other failure of pkexec's own (127).
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecFailed = 127;
// What pkexec writes when no authentication agent is registered for the session (and
// its own textual agent has no terminal to ask on, or was not asked for)...
constexpr const char* kNoAgentMessages[] = {"No authentication agent found",
                                            "Error creating textual authentication agent"};
// ... and when it cannot reach polkit's service at all (no system bus, no polkitd).
constexpr char kNoAuthorityMessage[] = "Error getting authority";

// The program's path as one word that a shell takes unchanged.
std::string ShellWord(const std::string& path) {
  if (!path.empty() && path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789/._+-") == std::string::npos) {
    return path;
  }
  std::string word = "'";
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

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

ElevationOutcome PkexecOutcome(int exit_code, const std::string& error_output) {
  if (exit_code == kPkexecDismissed) return ElevationOutcome::kDeclined;
  if (exit_code != kPkexecFailed) return ElevationOutcome::kStarted;
  for (const char* message : kNoAgentMessages) {
    if (error_output.find(message) != std::string::npos) return ElevationOutcome::kNoAgent;
  }
  if (error_output.find(kNoAuthorityMessage) != std::string::npos) {
    return ElevationOutcome::kNotStarted;
  }
  return ElevationOutcome::kDeclined;
}

ElevationOutcome StartElevatedCopyThroughPkexec(Env* env) {
  const std::string program = env->ExecutablePath();
  const bool named_action = PolkitActionNamesProgram(env, kPolkitPolicyFile, program);
  // pkexec passes DISPLAY and XAUTHORITY on to a named action as this process holds them.
  const std::string xauthority = XAuthorityFile(env);
  if (named_action && !xauthority.empty()) env->SetEnvVar("XAUTHORITY", xauthority);
  int exit_code = 0;
  std::string error_output;
  if (!env->RunProcess(ElevatedCommandLine(env, program, named_action), &exit_code, nullptr,
                       &error_output)) {
    return ElevationOutcome::kNotStarted;
  }
  return PkexecOutcome(exit_code, error_output);
}

std::string PkexecElevationAdvice(ElevationOutcome outcome, const std::string& program_path) {
  assert(outcome != ElevationOutcome::kStarted);
  // Each command stands on a line of its own (a single CR, as every box breaks its lines),
  // to be typed or copied as it is. sudo -E keeps the session's display variables,
  // without which the window cannot open.
  const std::string program = ShellWord(program_path);
  const std::string needs = "This tool needs to run as root to save schedule settings. ";
  const std::string instead =
      "Please run it as root from a terminal of the graphical session instead:\r\rsudo -E " +
      program;
  switch (outcome) {
    case ElevationOutcome::kNoAgent:
      return needs +
             "pkexec found no authentication agent to ask for an administrator's password. " +
             instead;
    case ElevationOutcome::kNotStarted:
      return needs +
             "pkexec is not installed or could not reach polkit to ask for an administrator's "
             "password. " +
             instead;
    case ElevationOutcome::kStarted:
    case ElevationOutcome::kDeclined:
      break;
  }
  return needs +
         "Please start it from the desktop menu, which asks for an administrator's password, or "
         "from a terminal of the graphical session with either of:\r\rpkexec " +
         program + "\rsudo -E " + program;
}

}  // namespace orv
