#include "platform/cron_task.h"

#include <algorithm>
#include <cstdio>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/trusted_path.h"

namespace orv {
namespace {

// Root's alone: the working archive there is a full copy of the database.
constexpr uint32_t kRunFolderMode = 0700;

// The parts of the schedule line around its time: every day (any day of the month, any
// month, any day of the week), as root, and the run's output sent nowhere.
constexpr char kEveryDay[] = "* * *";
constexpr char kCronUser[] = "root";
constexpr char kOutputNowhere[] = " >/dev/null 2>&1";
// What separates the fields of a cron line.
constexpr char kFieldBlanks[] = " \t";

// The next field of line from *at on, moving *at past it; false at the line's end.
bool TakeField(std::string_view line, size_t* at, std::string_view* field) {
  const size_t start = line.find_first_not_of(kFieldBlanks, *at);
  if (start == std::string_view::npos) return false;
  size_t end = line.find_first_of(kFieldBlanks, start);
  if (end == std::string_view::npos) end = line.size();
  *field = line.substr(start, end - start);
  *at = end;
  return true;
}

// A minute or hour field that names one value: one or two digits, up to largest.
std::optional<int> TimeField(std::string_view field, int largest) {
  if (field.empty() || field.size() > 2 ||
      field.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  for (char c : field) value = value * 10 + (c - '0');
  if (value > largest) return std::nullopt;
  return value;
}

// Takes prefix off the front of *rest; false when *rest does not begin with it.
bool TakePrefix(std::string_view* rest, std::string_view prefix) {
  if (!rest->starts_with(prefix)) return false;
  rest->remove_prefix(prefix.size());
  return true;
}

// Takes a word that CronQuotedPath wrote off the front of *rest, giving the path in it.
// Anything CronQuotedPath does not write (an escape it does not make, a character it
// escapes left bare, no closing quote) is refused.
bool TakeQuotedPath(std::string_view* rest, std::string* path) {
  if (!TakePrefix(rest, "\"")) return false;
  path->clear();
  for (size_t i = 0; i < rest->size(); ++i) {
    char c = (*rest)[i];
    if (c == '"') {
      rest->remove_prefix(i + 1);
      return true;
    }
    if (c == '$' || c == '`' || c == '%') return false;
    if (c == '\\') {
      if (++i == rest->size()) return false;
      c = (*rest)[i];
      if (std::string_view("\"\\$`%").find(c) == std::string_view::npos) return false;
    }
    path->push_back(c);
  }
  return false;
}

// Reads the schedule line of a cron file; false with why not, as ParseCronFileText.
bool ParseScheduleLine(std::string_view line, DailyTask* task, std::string* run_folder,
                       std::string* reason) {
  size_t at = 0;
  std::string_view minute, hour, days[3], user;
  if (!TakeField(line, &at, &minute) || !TakeField(line, &at, &hour) ||
      !TakeField(line, &at, &days[0]) || !TakeField(line, &at, &days[1]) ||
      !TakeField(line, &at, &days[2]) || !TakeField(line, &at, &user)) {
    *reason = "holds an incomplete schedule line";
    return false;
  }
  const std::optional<int> minute_value = TimeField(minute, 59);
  const std::optional<int> hour_value = TimeField(hour, 23);
  if (!minute_value || !hour_value) {
    *reason = "does not run at one time of the day";
    return false;
  }
  // Day of the month, month and day of the week: each any.
  if (days[0] != "*" || days[1] != "*" || days[2] != "*") {
    *reason = "does not run every day";
    return false;
  }
  if (user != kCronUser) {
    *reason = std::string("does not run as ") + kCronUser;
    return false;
  }
  std::string_view command = line.substr(at);
  command.remove_prefix(std::min(command.size(), command.find_first_not_of(kFieldBlanks)));
  command.remove_suffix(command.size() - (command.find_last_not_of(kFieldBlanks) + 1));
  std::string program;
  if (!TakePrefix(&command, "cd ") || !TakeQuotedPath(&command, run_folder) ||
      !TakePrefix(&command, " && ") || !TakeQuotedPath(&command, &program) ||
      command != kOutputNowhere) {
    *reason = "runs a command the setup window did not write";
    return false;
  }
  task->program = program;
  task->hour = *hour_value;
  task->minute = *minute_value;
  return true;
}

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
  return "# " + task.name + ": written by the backup setup program on every save.\n" + times + " " +
         kEveryDay + " " + kCronUser + " cd " + CronQuotedPath(run_folder) + " && " +
         CronQuotedPath(task.program) + kOutputNowhere + "\n";
}

bool ParseCronFileText(std::string_view text, DailyTask* task, std::string* run_folder,
                       std::string* reason) {
  // Cron reads no line that a line break does not end.
  if (!text.empty() && text.back() != '\n') {
    *reason = "ends without a line break, so cron ignores its last line";
    return false;
  }
  std::optional<std::string_view> schedule;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    line.remove_prefix(std::min(line.size(), line.find_first_not_of(kFieldBlanks)));
    if (line.empty() || line.front() == '#') continue;
    if (schedule) {
      *reason = "holds more than one schedule line";
      return false;
    }
    schedule = line;
  }
  if (!schedule) {
    *reason = "holds no schedule line";
    return false;
  }
  return ParseScheduleLine(*schedule, task, run_folder, reason);
}

bool ReadCronTask(Env* env, const std::string& cron_folder, const std::string& task_name,
                  std::optional<DailyTask>* task, std::string* reason) {
  task->reset();
  const std::string file = JoinPath(cron_folder, CronFileName(task_name));
  std::string text;
  std::string why;
  if (!env->ReadFile(file, &text, &why)) {
    // Nothing under the name (a link that leads nowhere neither, which cron passes over):
    // no task is registered.
    FileInfo info;
    if (!env->GetFileInfo(file, &info)) return true;
    *reason = file + " cannot be read: " + why;
    return false;
  }
  DailyTask read;
  read.name = task_name;
  std::string run_folder;
  if (!ParseCronFileText(text, &read, &run_folder, &why)) {
    *reason = file + " " + why;
    return false;
  }
  *task = read;
  return true;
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
