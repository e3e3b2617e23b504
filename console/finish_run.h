// FinishRun: the single way out of a run, called by the driver alone.
#pragma once

#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

// Composes CompletionMessage, sends the notice when the settings ask for it and logs
// whether it was stored, closes the log with the ending's message (a plain line, when
// not empty) and makes sure LogFileName in the current directory holds the whole log,
// reports the run to monitoring (console/run_status.h: the system-log line and, for a
// run that read its settings, StatusFileName), releases the database objects, counts down 14
// seconds on the console and ends the process with exit code 0. A failed ending sets FailureFlag (a
// flag set earlier stays set). Never returns; errors of its own steps never leave it.
[[noreturn]] void FinishRun(RunState& state, const RunEnding& ending);

}  // namespace orv
