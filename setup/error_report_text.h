// The text of the application's standard error report, the same in every view.
#pragma once

#include <string>

namespace orv {

// The message as the error report shows it: a full stop is added when the last
// character sorts after "." (so texts ending in ".", ")" or "!" stay as they are).
std::string WithFinalFullStop(const std::string& message);

}  // namespace orv
