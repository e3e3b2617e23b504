// Start-up rights: the setup program writes into its own program folder and registers
// the daily task, so it must run as the administrator. A process without those rights
// starts an elevated copy of itself.
#pragma once

namespace orv {

inline constexpr char kElevationCaption[] = "Elevation Required";

// True when the process runs with administrator rights.
bool IsProcessElevated();

// Starts the elevated copy, waits for it and ends this process with exit code 0. When the
// copy did not run, a warning box says in the system's words (Env::ElevationAdvice) why
// the tool must run as administrator and how to start it so.
[[noreturn]] void RelaunchElevated();

}  // namespace orv
