// The run's warnings: what it did otherwise than an administrator may expect, without
// failing (a key nobody reads, documents left out, a test restore skipped).
#pragma once

#include <string_view>

#include "console/run_state.h"

namespace orv {

// Logs the stamped line indent + "WARNING: " + text and keeps "WARNING: " + text in
// NoticeWarnings, which the completion notice repeats and whose number the run reports
// to monitoring. Every WARNING line of the log is made here, so the two agree.
void LogWarning(RunState& state, std::string_view text, std::string_view indent = {});

}  // namespace orv
