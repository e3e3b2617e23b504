// The daily start of the console program: registered with the system as the task
// "ORV3 Scheduled Database Backup", run as the administrator at the chosen time. Each
// save registers it again, so the latest schedule replaces any earlier one.
#pragma once

#include <string>

namespace orv {

inline constexpr char kTaskName[] = "ORV3 Scheduled Database Backup";

// Registers the console program, which must lie in exe_folder (ending in a separator),
// to run daily at time ("HH:MM", already validated). True when the task is in place;
// otherwise false with the reason in *message (cleared first).
bool CreateScheduledTask(const std::string& exe_folder, const std::string& time,
                         std::string* message);

}  // namespace orv
