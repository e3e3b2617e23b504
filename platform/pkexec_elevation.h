// Elevation through pkexec: this program started again as root, with the prompt of the
// polkit action the package installs for it when there is one.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace orv {

// The polkit action that the package installs for the setup program: its prompt names
// the program ("ORV3 Scheduled Backup Setup") and pkexec keeps the display variables.
inline constexpr char kPolkitActionId[] = "org.orv3.backup.setup";
inline constexpr char kPolkitPolicyFile[] =
    "/usr/share/polkit-1/actions/org.orv3.backup.setup.policy";

// Whether the polkit policy file at policy_file holds an action for the program at
// program_path (its "exec.path" annotation names that very path).
bool PolkitActionNamesProgram(Env* env, const std::string& policy_file,
                              const std::string& program_path);

// The command line that starts the program at program_path elevated. With a polkit
// action for it: pkexec and the program, which pkexec finds the action for; the action
// lets the display variables through. Without one: pkexec, /usr/bin/env, the display
// variables of this session as env holds them (pkexec clears the environment, and a
// window needs them), then the program. The program gets no arguments.
std::vector<std::string> ElevatedCommandLine(Env* env, const std::string& program_path,
                                             bool named_action);

// What became of a pkexec run, from its exit code and the start of what it wrote to
// standard error: pkexec becomes the elevated program, so only its own codes (126 for a
// dismissed prompt, 127 for every other failure) tell a copy that did not run apart, and
// only its message tells a missing authentication agent, or an unreachable polkit,
// from a refusal.
ElevationOutcome PkexecOutcome(int exit_code, const std::string& error_output);

// Starts env's program again through pkexec and waits for it, as Env::StartElevatedCopy
// promises.
ElevationOutcome StartElevatedCopyThroughPkexec(Env* env);

// What Env::ElevationAdvice says after outcome (anything but kStarted) for the program at
// program_path: the window must run as root; how to start it so from the desktop or a
// terminal; and, when pkexec itself could not ask, that it could not and why.
std::string PkexecElevationAdvice(ElevationOutcome outcome, const std::string& program_path);

}  // namespace orv
