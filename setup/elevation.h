// Start-up rights: the setup program writes into its own program folder and registers
// the daily task, so it must run as the administrator. A process without those rights
// starts an elevated copy of itself.
#pragma once

namespace orv {

inline constexpr char kElevationCaption[] = "Elevation Required";
inline constexpr char kElevationText[] =
    "This tool needs to run as Administrator to save schedule settings. Please right-click "
    "the icon and choose \"Run as administrator\".";

// True when the process runs with administrator rights.
bool IsProcessElevated();

// Starts the elevated copy, waits for it and ends this process with exit code 0. When the
// copy cannot be started, or the administrator declines or fails the prompt, a warning
// box says that the tool must run as administrator first.
[[noreturn]] void RelaunchElevated();

}  // namespace orv
