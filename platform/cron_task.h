// The daily task as cron keeps it: a file in cron's folder that runs the program as root
// at the chosen time, from a working folder of its own. Writing the file again replaces
// the earlier schedule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/daily_task.h"

namespace orv {

class Env;

inline constexpr char kCronFolder[] = "/etc/cron.d";
// The nightly run's current folder, where it keeps its working archive, log and status
// file: root's alone.
inline constexpr char kDailyRunFolder[] = "/var/lib/orv3-backup";
inline constexpr char kNoCronServiceText[] =
    "no cron service is running: install and start the package cron";

// The cron file's name: the task's name with its blanks as "-" (cron skips names with
// other characters than letters, digits, "-" and "_").
std::string CronFileName(const std::string& task_name);

// A path as one word of a cron command: in double quotes, with the characters the shell
// treats specially inside them escaped, and "%" (a line break for cron) escaped for cron.
std::string CronQuotedPath(const std::string& path);

// The whole cron file: a comment naming the task and the line
// "MM HH * * * root cd <quoted run folder> && <quoted program> >/dev/null 2>&1" (the
// run's output goes nowhere: it writes everything into its log).
std::string CronFileText(const DailyTask& task, const std::string& run_folder);

// Reads back a cron file as CronFileText writes it: the program, the time and the run
// folder of its one schedule line. Comment and blank lines are passed over; the time may
// be written with or without leading zeros (a hand edit), but the line must run at one
// time of every day, as root, the command that CronFileText writes. False with why
// not otherwise (a phrase that follows the file's name: "holds no schedule line").
// task->name is left as it is.
bool ParseCronFileText(std::string_view text, DailyTask* task, std::string* run_folder,
                       std::string* reason);

// Reads back the task named task_name from its cron file in cron_folder, through env, as
// Env::ReadDailyTask promises: *task empty when no file stands under the task's name.
bool ReadCronTask(Env* env, const std::string& cron_folder, const std::string& task_name,
                  std::optional<DailyTask>* task, std::string* reason);

// Writes the task's cron file into cron_folder, through env, after making run_folder
// (root's alone) where nothing stands. A machine where no cron daemon runs gets no file,
// and neither does a program whose path holds a line break. False with the reason, in
// words an administrator can act on, otherwise.
bool WriteCronTask(Env* env, const std::string& cron_folder, const std::string& run_folder,
                   const DailyTask& task, std::string* reason);

}  // namespace orv
