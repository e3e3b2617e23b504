// The local time of a moment in ISO 8601 with its offset, as the system itself gives it,
// so that the tests check the run's own conversion against one they did not write: on
// Linux the date tool's, on Windows the system's time zone conversion.
#pragma once

#include <chrono>
#include <string>

namespace orv {

// "YYYY-MM-DDThh:mm:ss+hh:mm" of when, to the second; a test failure when the system
// gives no answer.
std::string SystemIsoLocalTime(std::chrono::system_clock::time_point when);

}  // namespace orv
