// How a run ends, as the stages hand it back to the driver.
#pragma once

#include <optional>
#include <string>

namespace orv {

// The end of a run: the final message that closes the log, and whether the run failed.
// A failed run gets the failure wording, the "### Read" console line and a notice even
// when notices go out on errors only.
struct RunEnding {
  std::string message;
  bool failed = false;
  // The message gets the stamp of the moment it closes the log.
  bool stamped = false;
  // A stop signal or the time limit ended the run before its end.
  bool stopped = false;
  // Of a failed run: the text of the first line the run logged before its ending that
  // begins with "###" (the line that says why), without its stamp; empty when there was
  // none. Monitoring gets it before the message.
  std::string reason = {};
};

// A failed end with its "### Abnormal Termination" message.
inline RunEnding AbnormalEnding(std::string message) {
  return RunEnding{std::move(message), true};
}

// What a stage hands back: nothing when the run goes on, or the ending that stops it.
// The stage has already logged its own lines for the failure.
using StageResult = std::optional<RunEnding>;

}  // namespace orv
