#include "setup/scheduled_task.h"

#include <cstdio>

#include "platform/env.h"
#include "platform/path.h"
#include "setup/text_rules.h"

namespace orv {

std::string CronFileName() {
  std::string name = kTaskName;
  for (char& c : name) {
    if (c == ' ') c = '-';
  }
  return name;
}

std::string CronQuotedPath(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
    if (c == '%') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CronFileText(int hour, int minute, const std::string& program_path) {
  char times[32];
  std::snprintf(times, sizeof(times), "%02d %02d", minute, hour);
  // The run writes everything into its log; what it prints (the countdown among it)
  // would otherwise reach cron, which mails it to root every night.
  return std::string("# ") + kTaskName + ": written by the backup setup program on every save.\n" +
         times + " * * * root " + CronQuotedPath(program_path) + " >/dev/null 2>&1\n";
}

bool CreateScheduledTask(const std::string& exe_folder, const std::string& time,
                         const std::string& cron_folder, std::string* message) {
  message->clear();
  Env* env = Env::Current();
  std::string program = exe_folder + kConsoleProgramName;
  if (!env->FileExists(program)) {
    *message = std::string("Could not find ") + kConsoleProgramName + " in " + exe_folder +
               ". Make sure Setup is run from the same folder as the Console backup app.";
    return false;
  }
  // A line break in the path would end the cron line early and run something else.
  if (program.find_first_of("\r\n") != std::string::npos) {
    *message =
        "The program folder " + exe_folder + " cannot be scheduled: its name holds a line break.";
    return false;
  }
  // Without a running cron daemon the file would never be read.
  if (!env->IsCronServiceRunning()) {
    *message = kNoCronServiceText;
    return false;
  }
  size_t colon = time.find(':');
  int hour = ParseWholeNumber(time.substr(0, colon)).value_or(0);
  int minute = ParseWholeNumber(time.substr(colon + 1)).value_or(0);
  std::string file = JoinPath(cron_folder, CronFileName());
  std::string reason;
  if (!env->WriteFileAtomic(file, CronFileText(hour, minute, program), &reason)) {
    *message = "Could not write the scheduled task " + file + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace orv
