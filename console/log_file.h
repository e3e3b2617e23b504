// The run's log file, ORV_Backup.log in the current directory.
#pragma once

#include <string>

#include "console/run_log.h"

namespace orv {

// Files that become the log are made under this prefix beside it (CreateTempFile's
// names), so that one left by a run that was killed is known as a leftover.
inline constexpr char kLogTempPrefix[] = "ORV_Backup.log.";

// Makes a new file for the log and attaches it to log, which writes every line so far
// and each later line into it; once it holds its first line it replaces the previous
// run's log (whatever stood under the name, a link itself and never what it leads to).
// When not even that line can be written the previous log stays. False with the reason
// when the file cannot be made; the lines then stay in memory for SaveLogFile.
bool StartLogFile(LogLines& log, std::string* reason);

// Makes sure the log file holds every line of log: when a line failed to reach it (or it
// was never started), the whole log is written into a new file that then replaces the
// log, and the previous log stays when that fails. Closes the file. False with the
// system's reason when the log could not be written.
bool SaveLogFile(LogLines& log, std::string* reason);

}  // namespace orv
