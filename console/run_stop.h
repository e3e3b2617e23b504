// Stopping a run before its end: a stop signal (SIGTERM, SIGINT, SIGHUP) came, or the
// run's time limit passed. Waits and long loops below give up by themselves once the
// platform reports the stop (Env::StopRequested); the stage in progress and the driver
// then hand back the ending made here.
#pragma once

#include <chrono>
#include <cstdint>

#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

// Sets the time limit of a run that started at start: it must end within minutes.
void StartTimeLimit(RunState& state, std::chrono::system_clock::time_point start, int32_t minutes);

// The failed, stopped ending of a run that must stop now: "### Abnormal Termination.
// Stopped by signal <name>." for a signal, "### Abnormal Termination. Time limit of <n>
// minutes reached." for the time limit. Nothing while the run may go on.
StageResult StopEnding(const RunState& state);

// Removes the working files a stopped run leaves: the backup file, which the server may
// not have finished, and the working archive.
void RemoveWorkingFiles(const RunState& state);

}  // namespace orv
