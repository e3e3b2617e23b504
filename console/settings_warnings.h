// What a run says of settings edited by hand: entries that change the run without
// stopping it get a warning (console/run_warning.h), and a missing destination is named
// after the line that stops the run.
#pragma once

#include <string>

#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

// Warns of each key of the settings section that nobody reads (a misspelt key is
// ignored, and the setting it meant keeps its default), and of a "Backup Naming Mode"
// that is none of "Dated", "Numbered" and "Fixed", saying which names the run uses.
void WarnOfSettings(RunState& state);

// The line after "### Config file incomplete.": that "Backup Drive" is missing from the
// section, or that it holds "INVALID".
std::string MissingDestinationLine(const RunPlan& plan);

// Once connected: warns when "Backup Manager" is not among the application's users as
// the setup window lists them (fbaccess/application_users.h), so that its notices would
// reach nobody; a list that cannot be read is warned of too, and the run goes on. Hands
// back the ending of a run that must stop while the server does not answer; the
// connection and the notice query then go with the process.
[[nodiscard]] StageResult WarnOfUnlistedNotifyUser(RunState& state);

}  // namespace orv
