// The run's log file, ORV_Backup.log in the current directory.
#pragma once

#include <string>

#include "console/run_log.h"

namespace orv {

// Replaces the previous run's log with a new, empty file and attaches it to log, which
// writes every line so far and each later line into it. False with the reason when the
// file cannot be made; the lines then stay in memory for SaveLogFile.
bool StartLogFile(LogLines& log, std::string* reason);

// Makes sure the file holds every line of log: when a line failed to reach it (or it was
// never started), the whole log is written anew. Closes the file. False with the
// system's reason when the log could not be written.
bool SaveLogFile(LogLines& log, std::string* reason);

}  // namespace orv
