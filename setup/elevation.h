// Start-up rights: the setup program writes into its own program folder and into the
// system's cron folder, so it must run as the administrator (root). A process without
// those rights starts an elevated copy of itself through pkexec.
#pragma once

#include <string>
#include <vector>

namespace orv {

inline constexpr char kElevationCaption[] = "Elevation Required";
inline constexpr char kElevationText[] =
    "This tool needs to run as Administrator to save schedule settings. Please right-click "
    "the icon and choose \"Run as administrator\".";

// The polkit action that the package installs for the setup program: its prompt names
// the program ("ORV3 Scheduled Backup Setup") and pkexec keeps the display variables.
inline constexpr char kPolkitActionId[] = "org.orv3.backup.setup";
inline constexpr char kPolkitPolicyFile[] =
    "/usr/share/polkit-1/actions/org.orv3.backup.setup.policy";

// True when the process runs with administrator rights.
bool IsProcessElevated();

// Whether the polkit policy file at policy_file holds an action for the program at
// program_path (its "exec.path" annotation names that very path).
bool PolkitActionNamesProgram(const std::string& policy_file, const std::string& program_path);

// The command line that starts the program at program_path elevated. With a polkit
// action for it: pkexec and the program, which pkexec finds the action for; the action
// lets the display variables through. Without one: pkexec, /usr/bin/env, the display
// variables of this session (pkexec clears the environment, and the window needs them),
// then the program. The program gets no arguments.
std::vector<std::string> ElevatedCommandLine(const std::string& program_path, bool named_action);

// Starts the elevated copy and ends this process with exit code 0. When pkexec cannot
// be started, or the administrator declines or fails its prompt, a warning box says
// that the tool must run as administrator first. pkexec becomes the elevated program,
// so this process waits for it: only its exit code tells a refused prompt apart.
[[noreturn]] void RelaunchElevated();

}  // namespace orv
