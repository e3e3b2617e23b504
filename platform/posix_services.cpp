// The POSIX implementation of the Env calls about the system's services.
#include <dirent.h>
#include <stdlib.h>

#include <cctype>
#include <fstream>
#include <string>

#include "platform/cron_task.h"
#include "platform/mount_points.h"
#include "platform/pkexec_elevation.h"
#include "platform/posix_env.h"

namespace orv {
namespace {

// The program name the kernel lists for a live process ("/proc/<pid>/stat" holds
// "<pid> (<name>) <state> ..."); empty when the process has gone or is a zombie that
// nobody has reaped.
std::string LiveProcessName(const char* pid) {
  std::ifstream stat(std::string("/proc/") + pid + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t open = line.find('(');
  size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open ||
      close + 2 >= line.size() || line[close + 2] == 'Z') {
    return std::string();
  }
  return line.substr(open + 1, close - open - 1);
}

}  // namespace

bool PosixEnv::SetEnvVar(const std::string& name, const std::string& value) {
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool PosixEnv::IsSchedulerRunning() {
  // Debian's cron daemon is "cron", the other common ones "crond".
  DIR* processes = ::opendir("/proc");
  if (!processes) return false;
  bool running = false;
  while (struct dirent* entry = ::readdir(processes)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    std::string name = LiveProcessName(entry->d_name);
    if (name == "cron" || name == "crond") {
      running = true;
      break;
    }
  }
  ::closedir(processes);
  return running;
}

bool PosixEnv::ScheduleDailyTask(const DailyTask& task, std::string* reason) {
  return WriteCronTask(this, kCronFolder, kDailyRunFolder, task, reason);
}

bool PosixEnv::ReadDailyTask(const std::string& name, std::optional<DailyTask>* task,
                             std::string* reason) {
  return ReadCronTask(this, kCronFolder, name, task, reason);
}

ElevationOutcome PosixEnv::StartElevatedCopy() {
  return StartElevatedCopyThroughPkexec(this);
}

std::string PosixEnv::UnmountedVolumeOf(const std::string& path) {
  return UnmountedMountPointFromTable(FullPath(path), kFstabFile);
}

std::string PosixEnv::ElevationAdvice(ElevationOutcome outcome) {
  return PkexecElevationAdvice(outcome, ExecutablePath());
}

}  // namespace orv
