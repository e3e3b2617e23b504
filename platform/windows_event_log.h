// The system log on Windows: the Event Log, one event a line, under the program's name as
// the event's source. Windows only.
#pragma once

#include <string>

namespace orv {

// Reports line (UTF-8) to the Event Log with program as its source, as an error
// (EVENTLOG_ERROR_TYPE) or as information (EVENTLOG_INFORMATION_TYPE). Whether the system
// took it; false for text that is not UTF-8 too.
bool ReportLineToEventLog(const std::string& program, const std::string& line, bool error);

}  // namespace orv
