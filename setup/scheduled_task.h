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

// What the window says when it opens about the daily task that the system holds, against
// saved_time (the settings file's "HH:MM"): empty when the task runs at that time;
// otherwise that it runs at another time, that none is registered, or why what the
// system holds under the task's name cannot be read. Saving schedules it again.
std::string DailyTaskMismatchText(const std::string& saved_time);

}  // namespace orv
