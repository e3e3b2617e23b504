// The daily start of the console program: a file in the system's cron folder that runs
// it as root at the chosen time. Each save rewrites the file, so the latest schedule
// replaces any earlier one.
#pragma once

#include <string>

#include "settings/backup_settings.h"

namespace orv {

inline constexpr char kTaskName[] = "ORV3 Scheduled Database Backup";
inline constexpr char kDefaultCronFolder[] = "/etc/cron.d";
inline constexpr char kNoCronServiceText[] =
    "no cron service is running: install and start the package cron";

// The cron file's name: the task name with its blanks as "-" (cron skips names with
// other characters than letters, digits, "-" and "_").
std::string CronFileName();

// The program path as one word of a cron command: in double quotes, with the
// characters the shell treats specially inside them escaped, and "%" (a line break for
// cron) escaped for cron.
std::string CronQuotedPath(const std::string& path);

// The whole cron file: a comment naming the task and the line
// "MM HH * * * root <quoted path> >/dev/null 2>&1" (the run's output goes nowhere).
std::string CronFileText(int hour, int minute, const std::string& program_path);

// Registers the console program, which must lie in exe_folder (ending in a separator),
// to run daily at time ("HH:MM", already validated) by writing the cron file into
// cron_folder. A machine where no cron daemon runs gets no file. True when the file is
// in place; otherwise false with the reason in *message (cleared first).
bool CreateScheduledTask(const std::string& exe_folder, const std::string& time,
                         const std::string& cron_folder, std::string* message);

}  // namespace orv
