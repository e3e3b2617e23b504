#include "console/run_warning.h"

#include <string>

namespace orv {

void LogWarning(RunState& state, std::string_view text, std::string_view indent) {
  const std::string warning = "WARNING: " + std::string(text);
  state.RunLog.Stamped(std::string(indent) + warning);
  state.NoticeWarnings.push_back(warning);
}

}  // namespace orv
