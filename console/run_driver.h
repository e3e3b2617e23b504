// The unattended run: reads and checks the settings, connects to the application
// database, runs the stages in order, writes the archive counter back and ends through
// FinishRun. Every way out, normal or not, goes through FinishRun.
#pragma once

#include <string>

#include "console/run_state.h"

namespace orv {

// Runs the whole backup with a fresh state. Never returns.
[[noreturn]] void RunUnattendedBackup(RunState& state);

}  // namespace orv
