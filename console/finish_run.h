// FinishRun: the single way out of a run.
#pragma once

#include <string>

#include "console/run_state.h"

namespace orv {

// Saves the log (message appended as a plain line when not empty) to LogFileName in the
// current directory, composes CompletionMessage, sends the notice when the settings ask
// for it, releases the database objects, counts down 14 seconds on the console and ends
// the process with exit code 0. A message containing "ABNORMAL" in any letter case marks
// the run as failed. Never returns; errors of its own steps never leave it.
[[noreturn]] void FinishRun(RunState& state, const std::string& message);

// True when the message marks an abnormal end: its upper-case form contains "ABNORMAL".
bool IsAbnormalMessage(const std::string& message);

}  // namespace orv
