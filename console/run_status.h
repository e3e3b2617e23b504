// What a run leaves for monitoring: the status file beside the log and one line in the
// system log.
#pragma once

#include <chrono>
#include <string>

#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

// Beside LogFileName, in the process's current directory.
inline constexpr char StatusFileName[] = "ORV_Backup.status";

// The status file's text: LF-ended "key=value" lines, in this order: result (success or
// failure), started and finished (ISO 8601 local time with its offset from UTC), archive
// (the destination path once a verified copy stands there, otherwise empty),
// archive_bytes, verified (yes or no), test_restore (yes, no or skipped), warnings (the
// number of the run's WARNING lines; a run with warnings may still have succeeded) and
// message (the final message; for a failed run, the reason's line and a space before it
// unless the final message is that line itself; control characters escaped).
std::string StatusFileText(const RunState& state, const RunEnding& ending,
                           std::chrono::system_clock::time_point finished);

// The run's line in the system log: "Backup succeeded: <archive>, <bytes> bytes,
// verified: yes|no, test restore: yes|no|skipped." or "Backup failed: <message>", the
// message as the status file has it. With n warnings (n > 0), the success ends
// ", with <n> warning(s)." instead, and the failure begins "Backup failed with <n>
// warning(s): ".
std::string SystemLogLine(const RunState& state, const RunEnding& ending);

// A moment as ISO 8601 local time with its offset: "2024-03-05T14:05:09+01:00".
std::string IsoLocalTime(std::chrono::system_clock::time_point when);

// Writes the run's system-log line (an error for a failed run) and, when the run got as
// far as reading its settings, replaces StatusFileName atomically. False with the reason
// when the status file could not be written.
bool ReportRunOutcome(const RunState& state, const RunEnding& ending, std::string* reason);

}  // namespace orv
