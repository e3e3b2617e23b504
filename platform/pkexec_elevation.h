// Elevation through pkexec: this program started again as root, with the prompt of the
// polkit action the package installs for it when there is one.
#pragma once

#include <string>
#include <vector>

namespace orv {

class Env;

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

// Starts env's program again through pkexec and waits for it, as Env::StartElevatedCopy
// promises: pkexec becomes the elevated program, and only its exit code tells a refused
// prompt apart.
bool StartElevatedCopyThroughPkexec(Env* env);

}  // namespace orv
