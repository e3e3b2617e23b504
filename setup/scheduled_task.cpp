#include "setup/scheduled_task.h"

#include <cstdio>
#include <optional>

#include "platform/env.h"
#include "platform/text.h"
#include "settings/backup_settings.h"
#include "setup/text_rules.h"

namespace orv {
namespace {

// The hour and minute of a time text "HH:MM"; false for a text without a colon or whose
// parts are not whole numbers.
bool SplitTime(const std::string& time, int* hour, int* minute) {
  const size_t colon = time.find(':');
  if (colon == std::string::npos) return false;
  const std::optional<int32_t> hours = ParseWholeNumber(time.substr(0, colon));
  const std::optional<int32_t> minutes = ParseWholeNumber(time.substr(colon + 1));
  if (!hours || !minutes) return false;
  *hour = *hours;
  *minute = *minutes;
  return true;
}

}  // namespace

bool CreateScheduledTask(const std::string& exe_folder, const std::string& time,
                         std::string* message) {
  message->clear();
  Env* env = Env::Current();
  const std::string program_file = std::string(kConsoleProgramName) + kProgramFileSuffix;
  const std::string program = exe_folder + program_file;
  if (!env->FileExists(program)) {
    *message = "Could not find " + program_file + " in " + exe_folder +
               ". Make sure Setup is run from the same folder as the Console backup app.";
    return false;
  }
  DailyTask task;
  task.name = kTaskName;
  task.program = program;
  SplitTime(time, &task.hour, &task.minute);
  return env->ScheduleDailyTask(task, message);
}

std::string DailyTaskMismatchText(const std::string& saved_time) {
  std::optional<DailyTask> task;
  std::string reason;
  if (!Env::Current()->ReadDailyTask(kTaskName, &task, &reason)) {
    return "Could not check the daily task: " + reason + ". Save to schedule it again.";
  }
  if (!task) return "No daily task is scheduled: save to schedule it.";
  const std::string saved = TrimText(saved_time);
  int hour = 0;
  int minute = 0;
  if (SplitTime(saved, &hour, &minute) && hour == task->hour && minute == task->minute) return "";
  char scheduled[16];
  std::snprintf(scheduled, sizeof(scheduled), "%02d:%02d", task->hour, task->minute);
  return std::string("The daily task runs at ") + scheduled + ", not at the saved " + saved +
         ": save to schedule it again.";
}

}  // namespace orv
