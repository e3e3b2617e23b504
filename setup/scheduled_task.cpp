#include "setup/scheduled_task.h"

#include "platform/env.h"
#include "settings/backup_settings.h"
#include "setup/text_rules.h"

namespace orv {

bool CreateScheduledTask(const std::string& exe_folder, const std::string& time,
                         std::string* message) {
  message->clear();
  Env* env = Env::Current();
  const std::string program = exe_folder + kConsoleProgramName;
  if (!env->FileExists(program)) {
    *message = std::string("Could not find ") + kConsoleProgramName + " in " + exe_folder +
               ". Make sure Setup is run from the same folder as the Console backup app.";
    return false;
  }
  const size_t colon = time.find(':');
  DailyTask task;
  task.name = kTaskName;
  task.program = program;
  task.hour = ParseWholeNumber(time.substr(0, colon)).value_or(0);
  task.minute = ParseWholeNumber(time.substr(colon + 1)).value_or(0);
  return env->ScheduleDailyTask(task, message);
}

}  // namespace orv
