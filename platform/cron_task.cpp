#include "platform/cron_task.h"

#include <cstdio>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/trusted_path.h"

namespace orv {
namespace {

// Root's alone: the working archive there is a full copy of the database.
constexpr uint32_t kRunFolderMode = 0700;

// Makes the run's working folder where nothing stands yet. The folders above it must be
// root's alone before anything is made there, and the folder must be so afterwards.
bool PrepareRunFolder(Env* env, const std::string& folder, std::string* reason) {
  std::string place = UnsafePlaceOf(folder);
  if (place.empty() && !env->DirectoryExists(folder)) {
    std::string why;
    if (!env->MakeFolder(folder, &why) || !env->SetPermissions(folder, kRunFolderMode, &why)) {
      *reason = "Could not make the run's working folder " + folder + ": " + why;
      return false;
    }
    place = UnsafePlaceOf(folder);
  }
  if (!place.empty()) {
    *reason = "The run's working folder cannot be used. " + UnsafePermissionsText(place);
    return false;
  }
  return true;
}

}  // namespace

std::string CronFileName(const std::string& task_name) {
  std::string name = task_name;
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

std::string CronFileText(const DailyTask& task, const std::string& run_folder) {
  char times[32];
  std::snprintf(times, sizeof(times), "%02d %02d", task.minute, task.hour);
  // What the run prints (the countdown among it) would otherwise reach cron, which mails
  // it to root every night.
  return "# " + task.name + ": written by the backup setup program on every save.\n" + times +
         " * * * root cd " + CronQuotedPath(run_folder) + " && " + CronQuotedPath(task.program) +
         " >/dev/null 2>&1\n";
}

bool WriteCronTask(Env* env, const std::string& cron_folder, const std::string& run_folder,
                   const DailyTask& task, std::string* reason) {
  // A line break in the path would end the cron line early and run something else.
  if (task.program.find_first_of("\r\n") != std::string::npos) {
    *reason = "The program folder " + FolderPartOf(task.program) +
              " cannot be scheduled: its name holds a line break.";
    return false;
  }
  // Without a running cron daemon the file would never be read.
  if (!env->IsSchedulerRunning()) {
    *reason = kNoCronServiceText;
    return false;
  }
  if (!PrepareRunFolder(env, run_folder, reason)) return false;
  const std::string file = JoinPath(cron_folder, CronFileName(task.name));
  std::string why;
  if (!env->WriteFileAtomic(file, CronFileText(task, run_folder), &why)) {
    *reason = "Could not write the scheduled task " + file + ": " + why;
    return false;
  }
  return true;
}

}  // namespace orv
