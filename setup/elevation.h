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

// True when the process runs with administrator rights.
bool IsProcessElevated();

// The command line that starts the program at program_path elevated: pkexec, then the
// display variables of this session (pkexec clears the environment, and the window
// needs them), then the program with no arguments.
std::vector<std::string> ElevatedCommandLine(const std::string& program_path);

// Starts the elevated copy and ends this process with exit code 0. When pkexec cannot
// be started, or the administrator declines or fails its prompt, a warning box says
// that the tool must run as administrator first. pkexec becomes the elevated program,
// so this process waits for it: only its exit code tells a refused prompt apart.
[[noreturn]] void RelaunchElevated();

}  // namespace orv
