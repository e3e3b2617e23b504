#include "console/run_stop.h"

#include <string>

#include "platform/env.h"

namespace orv {

void StartTimeLimit(RunState& state, std::chrono::system_clock::time_point start, int32_t minutes) {
  state.TimeLimitMinutes = minutes;
  Env::Current()->SetDeadline(start + std::chrono::minutes(minutes));
}

StageResult StopEnding(const RunState& state) {
  Env* env = Env::Current();
  std::string message;
  const std::string signal = env->CaughtStopSignal();
  if (!signal.empty()) {
    message = "### Abnormal Termination. Stopped by signal " + signal + ".";
  } else if (env->DeadlinePassed()) {
    message = "### Abnormal Termination. Time limit of " + std::to_string(state.TimeLimitMinutes) +
              " minutes reached.";
  } else {
    return std::nullopt;
  }
  RunEnding ending = AbnormalEnding(message);
  ending.stopped = true;
  return ending;
}

void RemoveWorkingFiles(const RunState& state) {
  Env* env = Env::Current();
  for (const std::string& path : {state.BackupFolder + BackupFileName, std::string(ArchiveName)}) {
    if (env->FileExists(path)) env->RemoveFile(path);
  }
}

}  // namespace orv
